#!/usr/bin/env python3
"""Each crossing of the layers, planted alone in a copy of fixture/ and built
with the real compiler, fails tools/check_layers.py naming it; the tree with
none planted passes.

    crossings_test.py WORK_DIR CMAKE GENERATOR CXX_COMPILER [--no-sdl]
"""
import os, re, shutil, subprocess, sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
UP = r"present/up\.cpp includes rules/rules\.h: present may not use rules"
BUILD_FAILS = "build fails: "

# name, the planted file, its text, what its library links besides, what must be said
CASES = [
    ("nothing planted", None, "", "", None),
    ("an include up a layer in angle brackets", "present/up.cpp", "#include <rules/rules.h>\n", "fx_rules", UP),
    ("an include up a layer through a macro", "present/up.cpp",
     '#define H "rules/rules.h"\n#include H\n', "fx_rules", UP),
    ("an include up a layer split over lines", "present/up.cpp", '#include \\\n  "rules/rules.h"\n', "fx_rules", UP),
    ("an include up a layer by a relative path", "present/up.cpp", '#include "../rules/rules.h"\n', "", UP),
    ("an include of a layer not linked", "present/up.cpp", '#include "rules/rules.h"\n', "",
     BUILD_FAILS + r"rules/rules\.h(: No such file|' file not found)"),
    ("a bare declaration of a higher layer's function", "present/up.cpp",
     "int rules_step();\nint draw() { return rules_step(); }\n", "",
     r"present/up\.cpp uses rules_step\(\) of rules/rules\.cpp: present may not use rules"),
    ("the host table from the game", "rules/wait.cpp",
     "struct Host { int (*now)(); };\nextern Host host;\nint wait() { return host.now(); }\n", "",
     r"rules/wait\.cpp uses host of platform/host\.h: the game reaches the platform only through platform/platform\.h"),
    ("the platform's data from the game", "rules/wait.cpp",
     "extern int ticks;\nint wait() { return ticks; }\n", "",
     r"rules/wait\.cpp uses ticks, data of platform/platform\.cpp: the game reaches the platform only through"),
    ("a platform header past platform.h in the game", "rules/wait.cpp", '#include "platform/host.h"\n', "",
     r"rules/wait\.cpp includes platform/host\.h: the game reaches the platform only through platform/platform\.h"),
    ("a folder missing from the table", "extras/extra.cpp", "int extra() { return 1; }\n", "",
     r"extras/extra\.cpp: its folder extras is not in the layer table"),
    ("SDL_Init ( outside the SDL host", "present/window.cpp",
     'extern "C" int SDL_Init(unsigned);\nint open_window() { return SDL_Init (0); }\n', "",
     r"present/window\.cpp calls SDL_Init: SDL outside hosts/sdl"),
    ("an SDL header outside the SDL host", "present/window.cpp", "#include <SDL.h>\n", "SDL2::SDL2",
     r"present/window\.cpp includes <SDL\.h>: SDL outside hosts/sdl"),
    ("a POSIX header outside os", "present/files.cpp", "#include <unistd.h>\n", "",
     r"present/files\.cpp includes <unistd\.h>, a system header, outside os/"),
    ("a POSIX function outside os", "present/files.cpp",
     'extern "C" int fsync(int);\nint flush() { return fsync(1); }\n', "",
     r"present/files\.cpp calls fsync, a system function, outside os/"),
    ("a limit of the system's outside os", "present/files.cpp", "#include <climits>\nint longest = PATH_MAX;\n", "",
     r"present/files\.cpp uses PATH_MAX, a limit of the system's, outside os/"),
    ("a header of the SDL host's own", "app/rooms.cpp", '#include "hosts/sdl/sdl_rooms.h"\n', "",
     r"app/rooms\.cpp includes hosts/sdl/sdl_rooms\.h, a header of hosts/sdl's own"),
]


# Rows that need SDL's headers, or GCC (clang tells no macro's use).
NEEDS = {"an SDL header outside the SDL host": "sdl", "a limit of the system's outside os": "gcc"}


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def main(work, cmake, generator, cxx, sdl):
    src, build = os.path.join(work, "src"), os.path.join(work, "build")
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(os.path.join(HERE, "fixture"), src)
    failed, clang = [], "clang" in run([cxx, "--version"]).stdout
    for name, plant, text, links, expect in CASES:
        need = NEEDS.get(name)
        if need == "sdl" and not sdl or need == "gcc" and clang:
            print(f"skipped (no {need}): {name}")
            continue
        if plant:
            os.makedirs(os.path.dirname(os.path.join(src, plant)), exist_ok=True)
            with open(os.path.join(src, plant), "w") as f:
                f.write(text)
        configure = run([cmake, "-S", src, "-B", build, "-G", generator, f"-DCMAKE_CXX_COMPILER={cxx}",
                         f"-DZD_LAYERS_CMAKE={os.path.join(ROOT, 'tools', 'layers.cmake')}",
                         f"-DZD_LAYERS_PLANT={plant or ''}", f"-DZD_LAYERS_PLANT_LINKS={links}"])
        made = configure.returncode == 0 and run([cmake, "--build", build])
        if configure.returncode != 0:
            said, ok = configure.stdout + configure.stderr, False
        elif made.returncode != 0:
            said = made.stdout + made.stderr
            ok = expect is not None and expect.startswith(BUILD_FAILS) and \
                re.search(expect[len(BUILD_FAILS):], said) is not None
        else:
            check = run([sys.executable, os.path.join(ROOT, "tools", "check_layers.py"), build, src,
                         "--posix-only-in-os"])
            said = check.stdout + check.stderr
            if expect is None:
                ok = check.returncode == 0
            else:
                faults = re.findall(r"^layers: (.*)$", check.stdout, re.M)[:-1]  # the last line counts them
                ok = check.returncode == 1 and not expect.startswith(BUILD_FAILS) and faults and \
                    all(re.match(expect, fault) for fault in faults)
        print(f"{'ok' if ok else 'FAILED'}: {name}")
        if not ok:
            failed.append(name)
            print("   " + said.strip().replace("\n", "\n   "))
        if plant:
            os.remove(os.path.join(src, plant))
    print(f"{len(failed)} case(s) failed" if failed else "every crossing is caught")
    return 1 if failed else 0


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if a != "--no-sdl"]
    if len(args) != 4:
        sys.exit(__doc__)
    sys.exit(main(*args, sdl="--no-sdl" not in sys.argv))
