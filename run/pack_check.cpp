/*
 * Runs check_level for each wanted level on a copy of the pack's data, going on after a bad one so
 * all are reported.
 */
#include "run/pack_check.h"

#include "run/level_check.h"

int check_pack(const Pack& pack, int level, std::ostream& out) {
    if (!pack.hasManifest) return check_level(pack.data, out);
    int status = 0;
    GameData data = pack.data;
    for (int n = level ? level : 1; n <= (level ? level : level_count(pack)); ++n) {
        data.level = n;
        out << level_label(pack, n) << ":\n";
        if (check_level(data, out) != 0) status = 1;
    }
    return status;
}
