#pragma once
// EMF and WMF pictures are drawn by a helper executable of ours, so that a
// fault in the metafile libraries can only make that process fail. It lives
// beside the program's executable.

#include <QString>

namespace platform::pictures {

inline constexpr char kMetafileHelperName[] = "vellamora-metafile";

// Where the helper is looked for: by default beside the running executable.
QString MetafileHelperPath();

// Points the decoders at another helper (tests run from their own folder).
void SetMetafileHelperPath(const QString& path);

} // namespace platform::pictures
