#pragma once
// EMF and WMF pictures are drawn by a helper executable of ours, so that a
// fault in the metafile libraries can only make that process fail. It lives
// beside the program's executable in a build tree, and in the program's
// private helpers' folder (libexec/vellamora) once installed. Each decoder
// throws platform::Error when it cannot make a picture of the named file.

#include "platform/pictures/Decoded.h"

#include <QString>

namespace platform::pictures {

Decoded DecodeEmf(const QString& path, const DecodeRequest& request);
Decoded DecodeWmf(const QString& path, const DecodeRequest& request);

inline constexpr char kMetafileHelperName[] = "vellamora-metafile";

// Where the helper is looked for: by default found from the running
// executable's folder.
QString MetafileHelperPath();
// The helper for a program in `programFolder`: beside it when it is there,
// else in the installed helpers' folder relative to it.
QString MetafileHelperFor(const QString& programFolder);

// Points the decoders at another helper (tests run from their own folder).
void SetMetafileHelperPath(const QString& path);

}  // namespace platform::pictures
