#pragma once
// Bounds on what one picture may cost. Every decoder checks them before it
// allocates and while it decodes, so a hostile or gigantic file fails
// cleanly instead of exhausting the process or freezing the interface.

#include <QtGlobal>

namespace platform::pictures {

// What one decode may hold at once, as each decoder counts it before it
// allocates: the file's bytes where it is read whole, the decoder's own
// working memory (libjpeg's coefficient buffer of a progressive picture, the
// reader's native buffer before its conversion, a rotated copy) and the
// decoded pixels at the scale chosen (4 bytes a pixel). 512 MB, about 134
// megapixels of output. Qt's own readers stop at 128 MB, which hides many
// panoramas; this bound lets them show. Where the scale can be chosen
// (JPEG, PNG) a picture that would exceed it is decoded smaller instead.
inline constexpr qint64 kMaxDecodedBytes = 512LL * 1024 * 1024;

// The documented bound on the process's extra memory for one picture, at
// its peak: kMaxDecodedBytes plus what no decoder counts exactly (the
// allocator, the libraries' tables, a row or two of scratch). The tests
// measure decodes of hostile files against it.
inline constexpr qint64 kMaxPictureMemoryBytes = 600LL * 1024 * 1024;

// The time one picture's decoding may take before it stops and the picture
// fails. A 24-megapixel photo takes about 0.1 s here, a 100-megapixel
// panorama about 0.5 s, a progressive one a few times that: 3 s lets every
// real picture through and stops hostile ones (thousands of scans, giant
// frames of zeros) before the interface has been frozen for long.
inline constexpr int kDecodeBudgetMs = 3000;

// The most pixels a picture may have at full size, whatever the scale it is
// decoded at: a picture decoded at a reduced scale still has all of its
// compressed data read, and this bounds that work (about 256 megapixels,
// 16384 x 16384); the time budget stops it sooner where it is slow.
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

// Metafiles are rendered in a helper process held to these limits; its
// wall time and CPU time fit the decoding budget.
inline constexpr qint64 kMaxMetafileBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kMaxMetafileRenderPixels = 4096LL * 4096;
inline constexpr qint64 kMetafileAddressSpaceBytes = 2048LL * 1024 * 1024;

}  // namespace platform::pictures
