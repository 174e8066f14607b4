#pragma once
// Deployment data (skins, pictures, templates, "Config/Global.ini") was named
// without regard to letter case; on Linux the names are looked up ignoring it.
#include <QString>

namespace orv::foundation {

// `path` itself when it exists; otherwise the path whose components match
// those of `path` ignoring letter case, as far as they can be found on disk,
// followed by the remaining components as given (so that a file about to be
// written lands in the existing "config" folder when asked for "Config").
QString findPathIgnoringCase(const QString& path);

}  // namespace orv::foundation
