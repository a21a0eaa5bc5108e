#!/usr/bin/env python3
"""Fails when the code's layers are crossed, as the compiler saw the code.

    tools/check_layers.py BUILD [SOURCE] [--posix-only-in-os]

BUILD is a built build folder (Ninja, or Makefiles, with compile_commands.json),
SOURCE the project it was built from (default: this file's). What each object
read comes from the compiler's dependency output (ninja -t deps, or the .d
files); which file wrote each include, from the preprocessor's record of its
directives (-E -dI), after macros and line splices; what each object uses,
from its symbols (nm). Only what a build compiled is checked.
"""
import json, os, re, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

# Everything above os reaches the operating system through os/: a system
# header or function elsewhere fails (off, it is only reported).
POSIX_ONLY_IN_OS = True

EVERY, OUTSIDE = "every layer below", "outside the layers"
# Every folder that holds code, lowest layer first: its layer, and the
# folders it may use besides its own (with whatever those may use). A
# subfolder belongs to its folder unless named here; a folder not here fails.
FOLDERS = {
    "os":           ("os",       []),
    "platform":     ("platform", ["os"]),
    "assets":       ("assets",   ["platform"]),
    "sound":        ("sound",    ["platform"]),
    "state":        ("state",    ["platform"]),
    "present":      ("present",  ["state", "assets"]),
    "rules":        ("rules",    ["present", "state", "assets", "sound"]),
    "run":          ("run",      ["rules"]),
    "player":       ("player",   ["run"]),
    "hosts/common": ("hosts",    ["platform"]),
    "hosts/sdl":    ("hosts",    ["hosts/common"]),
    "hosts/web":    ("hosts",    ["hosts/common"]),
    "app":          ("programs", EVERY),
    "web":          ("programs", EVERY),
    "tools/zdtool": ("programs", EVERY),
    "tools/audio":  ("programs", EVERY),
    # Tests and benchmarks may poke anything, the host table too.
    "tests":        (OUTSIDE,    []),
    "bench":        (OUTSIDE,    []),
}
# The game itself reaches the platform only through platform.h, and never
# what platform/host.h declares: the host table and the virtual host.
GAME = {"assets", "sound", "state", "present", "rules"}
GAME_PLATFORM_HEADER = "platform/platform.h"
HOST_TABLE = {"host", "virtualHost"}
# A room whose headers are its own, but for those named.
ROOM_HEADERS = {"hosts/sdl": {"sdl_host.h"}}
# Libraries beside the C++ library: their headers, their functions' prefix,
# and the folders that may use them.
LIBRARIES = {
    "SDL":        (r"(SDL2/)?SDL\w*\.h", "SDL_", {"hosts/sdl"}),
    "libpng":     (r"png\w*\.h", "png_", {"tools/zdtool"}),
    "libzip":     (r"zip\w*\.h", "zip_", {"run"}),
    "emscripten": (r"emscripten(/[\w/]+)?\.h", "emscripten_", {"hosts/web", "web"}),
}
# Limits only the system knows, which a file outside os/ has no use for.
SYSTEM_MACROS = {"PATH_MAX", "NAME_MAX"}
# Crossings the tree still has, each until the change beside it lands
# ("system": system headers and functions).
PENDING = {
}

CXX_HEADERS = set("""algorithm any array atomic barrier bit bitset charconv chrono codecvt compare
complex concepts condition_variable coroutine deque exception execution expected filesystem format
forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator
latch limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue
random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream
stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
cassert ccomplex cctype cerrno cfenv cfloat cinttypes ciso646 climits clocale cmath csetjmp csignal
cstdalign cstdarg cstdbool cstddef cstdint cstdio cstdlib cstring ctgmath ctime cuchar cwchar
cwctype""".split())
C_HEADERS = {h + ".h" for h in """assert complex ctype errno fenv float inttypes iso646 limits locale math
setjmp stdalign stdarg stdatomic stdbool stddef stdint stdio stdlib stdnoreturn string tgmath threads time
uchar wchar wctype""".split()}
# Standard, but the signals are the system's: os/ catches them.
CXX_HEADERS.discard("csignal")
ISO_C = set("""isalnum isalpha isblank iscntrl isdigit isgraph islower isprint ispunct isspace isupper
isxdigit tolower toupper feclearexcept fegetexceptflag feraiseexcept fesetexceptflag fetestexcept
fegetround fesetround fegetenv feholdexcept fesetenv feupdateenv imaxabs imaxdiv strtoimax strtoumax
wcstoimax wcstoumax setlocale localeconv setjmp longjmp signal raise remove rename tmpfile tmpnam
fclose fflush fopen freopen setbuf setvbuf fprintf fscanf printf scanf snprintf sprintf sscanf
vfprintf vfscanf vprintf vscanf vsnprintf vsprintf vsscanf fgetc fgets fputc fputs getc getchar putc
putchar puts ungetc fread fwrite fgetpos fseek fsetpos ftell rewind clearerr feof ferror perror stdin
stdout stderr atof atoi atol atoll strtod strtof strtold strtol strtoll strtoul strtoull rand srand
aligned_alloc calloc free malloc realloc abort atexit at_quick_exit exit getenv quick_exit system
bsearch qsort abs labs llabs div ldiv lldiv mblen mbtowc wctomb mbstowcs wcstombs memcpy memmove
strcpy strncpy strcat strncat memcmp strcmp strcoll strncmp strxfrm memchr strchr strcspn strpbrk
strrchr strspn strstr strtok memset strerror strlen clock difftime mktime time timespec_get asctime
ctime gmtime localtime strftime mbrtoc16 c16rtomb mbrtoc32 c32rtomb btowc wctob mbsinit mbrlen
mbrtowc wcrtomb mbsrtowcs wcsrtombs wcstod wcstof wcstold wcstol wcstoll wcstoul wcstoull wcscpy
wcsncpy wmemcpy wmemmove wcscat wcsncat wcscmp wcscoll wcsncmp wcsxfrm wmemcmp wcschr wcscspn
wcspbrk wcsrchr wcsspn wcsstr wcstok wmemchr wcslen wmemset wcsftime fwide fgetwc fgetws fputwc
fputws getwc getwchar putwc putwchar ungetwc fwprintf fwscanf swprintf swscanf vfwprintf vfwscanf
vswprintf vswscanf vwprintf vwscanf wprintf wscanf iswalnum iswalpha iswblank iswcntrl iswdigit
iswgraph iswlower iswprint iswpunct iswspace iswupper iswxdigit iswctype wctype towlower towupper
towctrans wctrans""".split())
ISO_C |= {f + s for f in """acos asin atan atan2 cos sin tan acosh asinh atanh cosh sinh tanh exp exp2
expm1 frexp ilogb ldexp log log10 log1p log2 logb modf scalbn scalbln cbrt fabs hypot pow sqrt erf
erfc lgamma tgamma ceil floor nearbyint rint lrint llrint round lround llround trunc fmod remainder
remquo copysign nan nextafter nexttoward fdim fmax fmin fma""".split() for s in ("", "f", "l")}
# What the compiler emits on its own (clang's bcmp for memcmp, GCC's stpcpy)
# and the C++ library's headers call inline (sleep_for, yield, mutexes).
TOOLCHAIN_CALLS = re.compile(r"bcmp|stpcpy|mempcpy|nanosleep|sched_yield|pthread_\w+")


def under(path, root):
    return path == root or path.startswith(root + os.sep)


class Check:
    def __init__(self, build, source, posix_enforced):
        self.build, self.source = os.path.realpath(build), os.path.realpath(source)
        self.posix_enforced = posix_enforced
        cache = {}
        if os.path.exists(os.path.join(self.build, "CMakeCache.txt")):
            for line in open(os.path.join(self.build, "CMakeCache.txt")):
                m = re.match(r"(\w+):\w+=(.*)", line.strip())
                if m:
                    cache[m.group(1)] = m.group(2)
        self.nm = cache.get("CMAKE_NM") or "nm"
        ninja = "Ninja" in cache.get("CMAKE_GENERATOR", "Ninja")
        self.ninja = (cache.get("CMAKE_MAKE_PROGRAM") or "ninja") if ninja else None  # else Makefiles
        self.faults, self.notes, self.pending = [], [], []
        self.said, self.files, self.waited = set(), {}, set()
        self.allowed = {f: self.closure(f) for f in FOLDERS}

    def closure(self, folder):
        uses = FOLDERS[folder][1]
        if uses == EVERY:
            return {f for f, (layer, _) in FOLDERS.items() if layer not in ("programs", OUTSIDE)} | {folder}
        seen, todo = {folder}, list(uses)
        while todo:
            f = todo.pop()
            if f not in seen:
                seen.add(f)
                todo += FOLDERS[f][1]
        return seen

    # A file of the project, by its path from the project; None for others.
    def project_file(self, path):
        if path not in self.files:
            real = os.path.realpath(path) if os.path.isabs(path) else ""
            inside = under(real, self.source) and not under(real, self.build)
            self.files[path] = os.path.relpath(real, self.source) if inside else None
        return self.files[path]

    @staticmethod
    def folder_of(rel):
        parts = rel.split("/")[:-1]
        for n in range(len(parts), 0, -1):
            if "/".join(parts[:n]) in FOLDERS:
                return "/".join(parts[:n])
        return None

    def say(self, text, kind="fault"):
        if text in self.said:
            return
        self.said.add(text)
        {"fault": self.faults, "note": self.notes, "pending": self.pending}[kind].append(text)

    def system(self, user_rel, text):
        if self.pending_use(user_rel, "system"):
            self.say(f"{user_rel} uses the system: allowed until {PENDING[user_rel][1]} lands", "pending")
        elif self.posix_enforced:
            self.say(text)
        else:
            self.say(f"not failing until POSIX_ONLY_IN_OS is on: {text}", "note")

    def placed(self, rel):
        folder = self.folder_of(rel)
        if folder is None:
            self.say(f"{rel}: its folder {os.path.dirname(rel) or '.'} is not in the layer table "
                     "(FOLDERS in tools/check_layers.py)")
        return folder

    def may_use(self, user_rel, user, used_rel, used, how):
        if used is None or used in self.allowed[user]:
            return True
        if self.pending_use(user_rel, used):
            self.say(f"{user_rel} uses {used}: allowed until {PENDING[user_rel][1]} lands", "pending")
            return True
        if FOLDERS[used][0] == OUTSIDE:
            self.say(f"{user_rel} {how} {used_rel}, which is {OUTSIDE}")
        else:
            self.say(f"{user_rel} {how} {used_rel}: {user} may not use {self.named(used)}")
        return False

    @staticmethod
    def named(folder):
        layer = FOLDERS[folder][0]
        return folder if layer == folder else f"{folder} (layer {layer})"

    def pending_use(self, user_rel, used):
        if used in PENDING.get(user_rel, ((), ""))[0]:
            self.waited.add(user_rel)
            return True
        return False

    @staticmethod
    def library(name):
        for lib, (header, _, _) in LIBRARIES.items():
            if re.search(r"(^|/)" + header + "$", name):
                return lib
        return None

    def run(self):
        units = self.units()
        deps = self.deps(units)
        with ThreadPoolExecutor(os.cpu_count() or 2) as pool:
            edges = list(pool.map(self.includes, [u for u in units if u["checked"]]))
        for unit, (unit_edges, forced, macros) in zip([u for u in units if u["checked"]], edges):
            self.check_includes(unit, unit_edges, forced, deps.get(unit["object"]))
            for user, macro in macros:
                user = self.project_file(user)
                folder = self.placed(user)
                if folder not in ("os", None) and FOLDERS[folder][0] != OUTSIDE:
                    self.system(user, f"{user} uses {macro}, a limit of the system's, outside os/")
        self.check_symbols(units)
        compiled = {u["source"] for u in units}
        for rel in PENDING:
            if rel in compiled and rel not in self.waited:
                self.say(f"note: {rel} no longer crosses: its line in PENDING can go", "note")
        return self.report()

    # Each object the build compiles, from compile_commands.json.
    def units(self):
        path = os.path.join(self.build, "compile_commands.json")
        if not os.path.exists(path):
            sys.exit(f"layers: no {path}: configure with CMAKE_EXPORT_COMPILE_COMMANDS")
        units = []
        for entry in json.load(open(path)):
            args = entry.get("arguments") or shlex.split(entry["command"])
            if "-o" not in args:  # a resource script (Windows' icon and version) holds no code
                continue
            where = entry["directory"]
            obj = os.path.normpath(os.path.join(where, args[args.index("-o") + 1]))
            rel = self.project_file(os.path.join(where, entry["file"]))
            folder = rel and self.placed(rel)
            checked = folder is not None and FOLDERS[folder][0] != OUTSIDE
            units.append(dict(object=obj, source=rel, folder=folder, checked=checked, args=args, dir=where))
        return units

    # What each object read: Ninja's log of the compiler's dependency output,
    # or the compiler's .d files beside the objects.
    def deps(self, units):
        read = {}
        if self.ninja is not None:
            out = subprocess.run([self.ninja, "-C", self.build, "-t", "deps"], capture_output=True, text=True,
                                 check=True).stdout
            current = None
            for line in out.splitlines():
                if line.startswith("    ") and current is not None:
                    read[current].append(os.path.join(self.build, line.strip()))
                elif line and not line.startswith(" "):
                    current = os.path.normpath(os.path.join(self.build, line.split(": #deps")[0]))
                    read[current] = []
        else:
            for unit in units:
                d = unit["object"] + ".d"
                if os.path.exists(d):
                    text = open(d).read().replace("\\\n", " ")
                    names = re.split(r"(?<!\\)\s+", text.split(":", 1)[1].strip())
                    read[unit["object"]] = [os.path.join(unit["dir"], n.replace("\\ ", " ")) for n in names if n]
        return read

    # The include directives each file of one object wrote, as the
    # preprocessor resolved them: (includer, name as written after macros,
    # the file it found or None for a header of the system); the files the
    # build itself includes (-include); and the system's macros each file
    # uses (GCC's -dU; clang has none).
    def includes(self, unit):
        args, skip = [], 0
        for a in unit["args"]:
            if skip:
                skip -= 1
            elif a in ("-o", "-MT", "-MF", "-MQ"):
                skip = 1
            elif a not in ("-c", "-MD", "-MMD"):
                args.append(a)
        search = self.search_path(args, unit["dir"])
        done = subprocess.run(args + ["-E", "-w", "-dI", "-dU"], capture_output=True, text=True, cwd=unit["dir"],
                              errors="replace")
        if done.returncode != 0:
            self.say(f"{unit['source']}: the preprocessor failed: {done.stderr.strip()[:500]}")
        lines = re.findall(r"^#.*$", done.stdout, re.M)
        edges, current, forced, macros = [], None, set(), set()
        for i, line in enumerate(lines):
            used = re.match(r"#define (\w+)", line)
            if used and used.group(1) in SYSTEM_MACROS and self.project_file(current or "<"):
                macros.add((current, used.group(1)))
            mark = re.match(r'# \d+ "((?:[^"\\]|\\.)*)"(.*)', line)
            if mark:
                if current and current.startswith("<") and re.match(r"\s*1\b", mark.group(2)):
                    forced.add(self.project_file(os.path.join(unit["dir"], mark.group(1))))  # -include: the build's
                current = mark.group(1).replace('\\"', '"').replace("\\\\", "\\")
                if not current.startswith("<"):  # <built-in>, <command-line>
                    current = os.path.join(unit["dir"], current)
                continue
            directive = re.match(r'#\s*(?:include|include_next|import)\s*([<"])(.*?)[>"]\s*(/\*.*\*/)?$', line)
            if not directive or current is None or self.project_file(current) is None:
                continue
            angle, name = directive.group(1) == "<", directive.group(2)
            # clang marks the includer's line again first
            after = [a for a in lines[i + 1:i + 6] if not a.startswith(("#define", "#undef"))][:2]
            if after and re.fullmatch(r'# \d+ "((?:[^"\\]|\\.)*)"( 3)?( 4)?', after[0]):
                after = after[1:]
            opened = re.match(r'# 1 "((?:[^"\\]|\\.)*)" 1(\s|$)', after[0]) if after else None
            if opened:
                found = os.path.join(unit["dir"], opened.group(1))
            else:  # already read once in this object: look it up as the compiler would
                dirs = search["angle"] if angle else [os.path.dirname(current)] + search["quote"]
                found = next((os.path.join(d, name) for d in dirs if os.path.isfile(os.path.join(d, name))), None)
            edges.append((current, name, angle, found))
        return edges, forced, macros

    @staticmethod
    def search_path(args, where):
        quote, angle = [], []
        for i, a in enumerate(args):
            for flag, lists in (("-iquote", (quote,)), ("-I", (quote, angle)), ("-isystem", (quote, angle))):
                if a == flag and i + 1 < len(args):
                    d = args[i + 1]
                elif a.startswith(flag) and a != flag and not (flag == "-I" and a.startswith("-isystem")):
                    d = a[len(flag):]
                else:
                    continue
                for l in lists:
                    l.append(os.path.join(where, d))
                break
        return {"quote": quote, "angle": angle}

    def check_includes(self, unit, edges, forced, read):
        source, folder = unit["source"], unit["folder"]
        crossed = set(forced)  # what a fault below already names, or the build itself includes
        for includer, name, angle, found in edges:
            user = self.project_file(includer)
            user_folder = self.placed(user)
            if user_folder is None or FOLDERS[user_folder][0] == OUTSIDE:
                continue
            spelled = f"<{name}>" if angle else f'"{name}"'
            rel = found and self.project_file(found)
            if rel:
                used = self.placed(rel)
                if not self.may_use(user, user_folder, rel, used, "includes"):
                    crossed.add(used)
                if user_folder in GAME and used == "platform" and rel != GAME_PLATFORM_HEADER:
                    self.say(f"{user} includes {rel}: the game reaches the platform only through {GAME_PLATFORM_HEADER}")
                if used in ROOM_HEADERS and user_folder != used and os.path.basename(rel) not in ROOM_HEADERS[used]:
                    self.say(f"{user} includes {rel}, a header of {used}'s own")
            elif found is None or not under(os.path.realpath(found), self.build):
                lib = self.library(name)
                if lib and user_folder not in LIBRARIES[lib][2]:
                    self.say(f"{user} includes {spelled}: {lib} outside {', '.join(sorted(LIBRARIES[lib][2]))}")
                    crossed.add(lib)
                elif not lib and name not in CXX_HEADERS | C_HEADERS and user_folder != "os":
                    self.system(user, f"{user} includes {spelled}, a system header, outside os/")
        if read is None:
            self.say(f"{source}: no dependency record for {os.path.relpath(unit['object'], self.build)}; build first")
            return
        for path in read[1:]:
            rel = self.project_file(path)
            if rel and rel not in crossed and self.placed(rel) not in crossed:
                self.may_use(source, folder, rel, self.placed(rel), "reads")
            elif not rel and not under(os.path.realpath(path), self.build):
                lib = self.library("/".join(path.split("/")[-2:]))
                if lib and lib not in crossed and folder not in LIBRARIES[lib][2]:
                    self.say(f"{source} reads {path}: {lib} outside {', '.join(sorted(LIBRARIES[lib][2]))}")
                    crossed.add(lib)

    # Symbols: what each object calls or reads that it does not define.
    def check_symbols(self, units):
        objects = [u for u in units if os.path.exists(u["object"])]
        defined, used = {}, {}
        for at in range(0, len(objects), 200):
            chunk = objects[at:at + 200]
            out = subprocess.run([self.nm, "-P", "-A", "--no-demangle"] + [u["object"] for u in chunk],
                                 capture_output=True, text=True, check=True).stdout
            by_object = {u["object"]: u for u in chunk}
            for line in out.splitlines():
                obj, _, rest = line.rpartition(": ")
                fields = rest.split()
                unit = by_object.get(os.path.normpath(obj))
                if unit is None or len(fields) < 2 or unit["folder"] is None:
                    continue
                name, kind = fields[0], fields[1]
                if kind == "U":
                    used.setdefault(name, []).append(unit)
                elif kind in "TDBRGSC":
                    defined.setdefault(name, set()).add((unit["folder"], unit["source"], kind != "T"))
        libc = self.libc(units)
        faults = []
        for name, users in used.items():
            for unit in users:
                if unit["checked"]:
                    faults += [(unit["source"], *f) for f in self.check_symbol(unit, name, defined.get(name, set()), libc)]
        demangled = self.demangle([name for _, _, name, _ in faults])
        for source, kind, name, text in faults:
            text = text.replace("\0", demangled.get(name, name))
            if kind == "system":
                self.system(source, text)
            else:
                self.say(text)

    def check_symbol(self, unit, name, definers, libc):
        source, folder = unit["source"], unit["folder"]
        through = f"the game reaches the platform only through {GAME_PLATFORM_HEADER}"
        if folder in GAME and name in HOST_TABLE:
            return [("fault", name, f"{source} uses \0 of platform/host.h: {through}")]
        data = [d for f, d, is_data in definers if f == "platform" and is_data]
        if folder in GAME and data:  # platform.h declares functions only
            return [("fault", name, f"{source} uses \0, data of {data[0]}: {through}")]
        if definers:
            if any(f in self.allowed[folder] or self.pending_use(source, f) for f, _, _ in definers):
                return []
            where = sorted(definers)[0]
            if FOLDERS[where[0]][0] == OUTSIDE:
                return [("fault", name, f"{source} uses \0 of {where[1]}, which is {OUTSIDE}")]
            return [("fault", name, f"{source} uses \0 of {where[1]}: {folder} may not use {self.named(where[0])}")]
        for lib, (_, prefix, folders) in LIBRARIES.items():
            if name.startswith(prefix) and folder not in folders:
                return [("fault", name, f"{source} calls {name}: {lib} outside {', '.join(sorted(folders))}")]
        if folder != "os" and self.system_function(name, libc):
            return [("system", name, f"{source} calls {name}, a system function, outside os/")]
        return []

    @staticmethod
    def system_function(name, libc):
        if name.startswith("_Z") or TOOLCHAIN_CALLS.fullmatch(name):
            return False
        if name.startswith("__"):  # fortified and versioned names: __read_chk, __open_2, __isoc23_strtol
            name = re.sub(r"^__(isoc\d\d_)?|(_chk|_2)$", "", name)
        elif name.startswith("_"):
            return name in ("_exit", "_longjmp", "_tolower", "_toupper")
        return name in libc and name not in ISO_C

    # The C library's functions, from the compiler's own libc.so.
    def libc(self, units):
        args = next((u["args"] for u in units if u["checked"]), None)
        if args is None:
            return set()
        compiler = args[1] if os.path.basename(args[0]) in ("ccache", "sccache") else args[0]
        path = subprocess.run([compiler, "-print-file-name=libc.so.6"], capture_output=True, text=True).stdout.strip()
        if not os.path.isabs(path):
            self.say(f"note: {compiler} names no libc.so.6: system functions outside os/ cannot be told", "note")
            return set()
        out = subprocess.run([self.nm, "-D", "--defined-only", path], capture_output=True, text=True).stdout
        return {line.split()[-1].split("@")[0] for line in out.splitlines() if len(line.split()) >= 3}

    @staticmethod
    def demangle(names):
        names = sorted(set(names))
        if not names:
            return {}
        out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout.split("\n")
        return dict(zip(names, out)) if len(out) >= len(names) else {}

    def report(self):
        for text in self.pending:
            print(f"layers: {text}")
        for text in self.notes:
            print(f"layers: {text}")
        for text in self.faults:
            print(f"layers: {text}")
        if self.faults:
            print(f"layers: {len(self.faults)} fault(s)")
            return 1
        print("layers: every include and symbol points down")
        return 0


def main(argv):
    posix = "--posix-only-in-os" in argv
    argv = [a for a in argv if a != "--posix-only-in-os"]
    if not 1 <= len(argv) <= 2:
        sys.exit(__doc__)
    source = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    return Check(argv[0], source, POSIX_ONLY_IN_OS or posix).run()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
