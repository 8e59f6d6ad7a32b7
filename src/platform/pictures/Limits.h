#pragma once
// Bounds on what one picture may cost. Every decoder checks them before it
// allocates, so a hostile or gigantic file fails cleanly instead of
// exhausting the process.

#include <QtGlobal>

namespace platform::pictures {

// The largest decoded pixel buffer, at the scale chosen for decoding
// (4 bytes a pixel): 512 MB, about 134 megapixels. Qt's own readers stop at
// 128 MB, which hides many panoramas; this bound lets them show.
inline constexpr qint64 kMaxDecodedBytes = 512LL * 1024 * 1024;

// The most pixels a picture may have at full size, whatever the scale it is
// decoded at: a picture decoded at a reduced scale still has all of its
// compressed data read, and this bounds that time (about 256 megapixels,
// 16384 x 16384, some ten seconds).
inline constexpr qint64 kMaxSourcePixels = 256LL * 1024 * 1024;

// The largest side accepted from any header (JPEG's own maximum).
inline constexpr int kMaxSide = 65535;

// The largest picture file read into memory.
inline constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;

// A progressive JPEG with more scans than this is hostile: real encoders
// write about ten, and each scan re-reads the whole coefficient buffer.
inline constexpr int kMaxJpegScans = 100;

// PNG: the largest ancillary chunk (or its decompressed text or profile),
// and the number of ancillary chunks kept. The image data itself is read
// as a stream and bounded by the picture's size.
inline constexpr quint32 kMaxPngChunkBytes = 16U * 1024 * 1024;
inline constexpr quint32 kMaxPngChunks = 1000;

// ICO: only the first entries of the directory are considered.
inline constexpr int kMaxIcoEntries = 256;

// Metafiles are rendered in a helper process held to these limits.
inline constexpr qint64 kMaxMetafileBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kMaxMetafileRenderPixels = 4096LL * 4096;
inline constexpr int kMetafileTimeoutMs = 15000;
inline constexpr int kMetafileCpuSeconds = 10;
inline constexpr qint64 kMetafileAddressSpaceBytes = 2048LL * 1024 * 1024;

} // namespace platform::pictures
