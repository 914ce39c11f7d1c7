#pragma once
// The desktop's share: the picture is copied into the user's pictures folder, where the player can
// pick it up and post it anywhere. The folder is XDG_PICTURES_DIR from the environment, else the one
// named in the user's user-dirs.dirs, else ~/Pictures (made if missing). A named folder is used with
// its symlinks resolved and only when it exists, is named without "..", and, when named from the
// home ("$HOME/..."), still lies inside the home; otherwise ~/Pictures is used, with a log line.
#include <string>

#include "engine/base/DeviceServices.h"

namespace qe {

// The folder a shared picture goes to; empty when no home is known (userHomeFolder()).
std::string picturesFolder();

// Copies request.imagePath to <folder>/Quillmoor-YYYYMMDD-HHMMSS.png (with -2, -3... if that exists),
// written beside and renamed into place so no half file ever shows there. Completed with the new file's
// path as the detail; Failed (logged) when the picture cannot be read or the folder written.
ShareOutcome savePictureToFolder(const ShareRequest& request, const std::string& folder, std::string& detail);

// A share hook doing the above into picturesFolder(), completing at once ("Saved to <path>").
ShareHook makePicturesFolderShare();

}  // namespace qe
