#pragma once
// Where a program finds its content: installed, the files sit beside the program's folder
// (<prefix>/bin/NAME reads <prefix>/share/PACKAGE), wherever the prefix is (a package
// root, /usr, a test's temporary root); run from the build tree, in the folder the build
// wrote (`built`).
#include <string>

namespace InstallPaths {

// "<prefix>/share/<package>" when the running program is installed with that folder
// beside it, else `built`.
std::string contentRoot(const std::string& package, const std::string& built);

}  // namespace InstallPaths
