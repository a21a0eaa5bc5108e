// zdtool pack: checking a level pack and building one as a zip.
#pragma once

#include <ostream>
#include <string>

namespace zd {

// Every level of the pack at PATH through the level check and the solver
// (FRAMES frames a prize at most), and the manifest. 0 when all is well, 1
// when a level has problems or is not won, 2 for a pack that does not open.
int check_pack_tool(const std::string& path, int frames, std::ostream& out, std::ostream& err);

// The pack in the folder DIR as one zip at ZIP: its manifest and the files
// its levels use, nothing else; the zip is read back before it is written.
// 0, or 2 with the reason on `err` and nothing written.
int build_pack(const std::string& dir, const std::string& zip, std::ostream& out, std::ostream& err);

}  // namespace zd
