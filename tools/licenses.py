#!/usr/bin/env python3
"""Writes the works table of the Open source page from what the program is
really built from: the shared libraries the linked program loads (ldd), the
header-only and static libraries the build compiled in (a list CMake writes),
each mapped to its Debian package (dpkg-query), its version and the licence
its copyright file gives; and the npm grammar packages compiled in, from their
package.json and licence files. Nothing in the table is typed by hand.

    licenses.py --program PROGRAM --built-with LIST --out FILE.cpp

LIST holds one line per library: "static", "header" or "npm", a tab, the
library's name in the build, a tab, a file (or for npm a folder) of it.
Fails (exit 1) when a file belongs to no package or a package has no
copyright file: such a build can't say what it is made of.
"""

import argparse
import json
import os
import re
import subprocess
import sys

FALLBACK = "LicenseRef-debian-copyright"

# Debian's short licence names (DEP-5) that differ from their SPDX identifier.
SPDX = {
    "expat": "MIT",
    "mit": "MIT",
    "x11": "X11",
    "bsd-2-clause": "BSD-2-Clause",
    "bsd-3-clause": "BSD-3-Clause",
    "bsd-4-clause": "BSD-4-Clause",
    "isc": "ISC",
    "zlib": "Zlib",
    "zlib/libpng": "Zlib",
    "apache-2.0": "Apache-2.0",
    "apache-2": "Apache-2.0",
    "mpl-1.1": "MPL-1.1",
    "mpl-2.0": "MPL-2.0",
    "bsl-1.0": "BSL-1.0",
    "bsl": "BSL-1.0",
    "boost-1.0": "BSL-1.0",
    "cc0-1.0": "CC0-1.0",
    "cc0": "CC0-1.0",
    "artistic-2.0": "Artistic-2.0",
    "python-2.0": "Python-2.0",
    "psf-2": "PSF-2.0",
    "openssl": "OpenSSL",
    "ssleay": "SSLeay",
    "curl": "curl",
    "libpng": "Libpng",
    "libpng-2.0": "libpng-2.0",
    "ijg": "IJG",
    "ftl": "FTL",
    "icu": "ICU",
    "unicode-dfs-2016": "Unicode-DFS-2016",
    "unicode-3.0": "Unicode-3.0",
    "ofl-1.1": "OFL-1.1",
    "wtfpl": "WTFPL",
    "unlicense": "Unlicense",
    "0bsd": "0BSD",
    "hpnd": "HPND",
    "ntp": "NTP",
    "bzip2-1.0.6": "bzip2-1.0.6",
    "lppl-1.3c": "LPPL-1.3c",
    "sgi-b-2.0": "SGI-B-2.0",
}

EXCEPTIONS = {
    "gcc-runtime-3.1": "GCC-exception-3.1",
    "gcc-exception-3.1": "GCC-exception-3.1",
    "openssl": "OpenSSL-exception",
    "autoconf": "Autoconf-exception-2.0",
    "font": "Font-exception-2.0",
    "llvm": "LLVM-exception",
    "classpath": "Classpath-exception-2.0",
}

GNU = re.compile(r"^(A?L?GPL|GFDL)-(\d)(?:\.(\d))?(\+)?$", re.IGNORECASE)


class Failure(Exception):
    pass


def ref(name):
    return "LicenseRef-" + (re.sub(r"[^A-Za-z0-9.-]+", "-", name).strip("-") or "unnamed")


def spdx_id(name):
    """One Debian licence name as an SPDX identifier; unknown names kept as
    LicenseRef-…"""
    known = SPDX.get(name.lower())
    if known:
        return known
    m = GNU.match(name)
    if m:
        family = m.group(1).upper()
        return "%s-%s.%s-%s" % (family, m.group(2), m.group(3) or "0", "or-later" if m.group(4) else "only")
    return ref(name)


def spdx_expression(text):
    """A Debian licence expression ("GPL-2+ or BSD-3-clause, and Expat",
    "GPL-3+ with GCC-Runtime-3.1 exception") in SPDX syntax."""
    words = text.split()
    out = []
    group_start = 0
    i = 0
    while i < len(words):
        word = words[i]
        comma = word.endswith(",")
        word = word.rstrip(",")
        low = word.lower()
        if low in ("or", "and"):
            out.append(low.upper())
        elif low == "with" and out:
            names = []
            i += 1
            while i < len(words) and words[i].rstrip(",").lower() != "exception":
                names.append(words[i].rstrip(","))
                i += 1
            name = "-".join(names)
            out.append("WITH")
            out.append(EXCEPTIONS.get(name.lower(), ref(name + "-exception")))
            if i < len(words) and words[i].endswith(","):
                comma = True
        elif word:
            out.append(spdx_id(word))
        if comma and len(out) - group_start > 1:
            # A comma closes what came before it into one group.
            out = out[:group_start] + ["("] + out[group_start:] + [")"]
            group_start = len(out)
        i += 1
    text = " ".join(out)
    return text.replace("( ", "(").replace(" )", ")")


def paragraphs(text):
    """The DEP-5 paragraphs: lists of (field, first line, continuation lines)."""
    out = []
    current = []
    for line in text.split("\n"):
        if not line.strip():
            if current:
                out.append(current)
                current = []
            continue
        if line[0] in " \t":
            if current:
                current[-1][2].append(line)
            continue
        field, _, value = line.partition(":")
        current.append((field.strip().lower(), value.strip(), []))
    if current:
        out.append(current)
    return out


def unfolded(lines):
    """A field's continuation lines as text: their common indentation off, " ." an empty line."""
    out = []
    for line in lines:
        out.append("" if line.strip() == "." else line.rstrip())
    while out and not out[-1]:
        out.pop()
    while out and not out[0]:
        out.pop(0)
    # The text's own indentation stays; the field's is taken off.
    margin = min((len(line) - len(line.lstrip()) for line in out if line), default=0)
    return "\n".join(line[margin:] for line in out)


def field(paragraph, name):
    for f in paragraph:
        if f[0] == name:
            return f
    return None


def read_copyright(text):
    """(expression, holder, source, [(file name, text)]) from a copyright
    file: its Files: * licence when the file is machine-readable and names
    a text for every licence of it, else the whole file under
    LicenseRef-debian-copyright (with no holder)."""
    whole = (FALLBACK, "", "", [("copyright", text)])
    paras = paragraphs(text)
    if not paras or not field(paras[0], "format"):
        return whole
    header = paras[0]
    source = ""
    src = field(header, "source")
    if src:
        for token in (src[1] + " " + " ".join(src[2])).split():
            if re.match(r"^(https?|ftp)://", token):
                source = token.rstrip(",;")
                break
    files_all = None
    standalone = {}
    for para in paras[1:]:
        files = field(para, "files")
        lic = field(para, "license")
        if files and lic and files_all is None:
            patterns = (files[1] + " " + " ".join(files[2])).split()
            if "*" in patterns:
                files_all = para
        elif lic and not files and lic[1]:
            standalone.setdefault(lic[1].lower(), unfolded(lic[2]))
    if files_all is None:
        return whole
    lic = field(files_all, "license")
    if not lic[1]:
        return whole
    holder_field = field(files_all, "copyright")
    holder = ""
    if holder_field:
        lines = [holder_field[1]] + [unfolded([line]) for line in holder_field[2]]
        holder = "; ".join(line.strip() for line in lines if line.strip() and line.strip() != ".")
    expression = spdx_expression(lic[1])
    own = unfolded(lic[2])
    if own:
        return expression, holder, source, [("LICENSE", own)]
    # The words of a "with … exception" clause name no text of their own.
    cleaned = re.sub(r"\bwith\b.*?\bexception\b", " ", lic[1], flags=re.IGNORECASE)
    names = [n for n in re.split(r"[\s,]+", cleaned) if n and n.lower() not in ("or", "and")]
    texts = []
    for name in dict.fromkeys(names):
        body = standalone.get(name.lower())
        if not body:
            return whole
        texts.append((name, body))
    if len(texts) == 1:
        return expression, holder, source, [("LICENSE", texts[0][1])]
    return expression, holder, source, [("LICENSE-" + re.sub(r"[/\\]", "-", n), t) for n, t in texts]


def run(args):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return done.returncode, done.stdout, done.stderr


def loaded_libraries(program):
    code, out, err = run(["ldd", program])
    if code != 0:
        raise Failure("ldd couldn't read %s: %s" % (program, err.strip()))
    files = []
    for line in out.splitlines():
        line = line.strip()
        if "not found" in line:
            raise Failure("%s loads a library that isn't there: %s" % (program, line))
        m = re.match(r"^(\S+) => (\S+) \(0x[0-9a-f]+\)$", line) or re.match(r"^()(/\S+) \(0x[0-9a-f]+\)$", line)
        if m:
            files.append(m.group(2))
    return files


def candidates(path):
    """The names dpkg may know a file by: itself, its target, and the other
    side of the merged /usr."""
    out = []
    for p in (path, os.path.realpath(path)):
        for q in (p, p[4:] if p.startswith("/usr/") else "/usr" + p):
            if q not in out:
                out.append(q)
    return out


def owners(paths):
    """{path: package} for each of the paths dpkg knows."""
    if not paths:
        return {}
    _, out, _ = run(["dpkg-query", "-S"] + paths)
    found = {}
    for line in out.splitlines():
        if line.startswith("diversion "):
            continue
        packages, sep, path = line.partition(": ")
        if not sep:
            continue
        names = [p.strip() for p in packages.split(",")]
        if len(names) == 1:
            found[path.strip()] = names[0]
    return found


def package_of_each(paths):
    tried = {p: candidates(p) for p in paths}
    every = sorted({c for cs in tried.values() for c in cs})
    found = owners(every)
    result = {}
    for path, cs in tried.items():
        for c in cs:
            if c in found:
                result[path] = found[c]
                break
        else:
            raise Failure("%s belongs to no Debian package" % path)
    return result


def package_facts(packages):
    fmt = "${Package}\\t${Version}\\t${Homepage}\\t${binary:Summary}\\n"
    code, out, err = run(["dpkg-query", "-W", "-f", fmt] + sorted(packages))
    if code != 0:
        raise Failure("dpkg-query couldn't describe the packages: " + err.strip())
    facts = {}
    for line in out.splitlines():
        parts = line.split("\t")
        if len(parts) == 4:
            facts[parts[0]] = parts[1:]
    return facts


def read_text(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        # A few old copyright files are in Latin-1.
        return data.decode("latin-1")


def debian_rows(packages):
    rows = []
    facts = package_facts({p.split(":")[0] for p in packages})
    for package in sorted({p.split(":")[0] for p in packages}):
        copyright = "/usr/share/doc/%s/copyright" % package
        if not os.path.isfile(copyright):
            raise Failure("the package %s has no copyright file (%s)" % (package, copyright))
        version, homepage, summary = facts.get(package, ["", "", ""])
        expression, holder, source, files = read_copyright(read_text(copyright))
        summary = summary.strip()
        rows.append(
            {
                "name": package,
                "version": version,
                "license": expression,
                "repository": source or homepage,
                "description": (summary[0].upper() + summary[1:] + ".") if summary else "",
                "holder": holder,
                "files": files,
            }
        )
    return rows


def npm_row(folder):
    path = os.path.join(folder, "package.json")
    if not os.path.isfile(path):
        raise Failure("the grammar in %s has no package.json" % folder)
    with open(path, encoding="utf-8") as f:
        meta = json.load(f)
    repository = meta.get("repository", "")
    if isinstance(repository, dict):
        repository = repository.get("url", "")
    repository = re.sub(r"^git\+", "", repository)
    repository = re.sub(r"\.git$", "", repository)
    if repository.startswith("github:"):
        repository = "https://github.com/" + repository[len("github:") :]
    author = meta.get("author", "")
    if isinstance(author, dict):
        author = author.get("name", "")
    files = []
    for name in sorted(os.listdir(folder)):
        stem = name.upper().split(".")[0]
        if stem in ("LICENSE", "LICENCE", "COPYING", "NOTICE") or stem.startswith("LICENSE-"):
            files.append((name, read_text(os.path.join(folder, name))))
    if not files:
        raise Failure("the grammar %s carries no licence file" % meta.get("name", folder))
    description = meta.get("description", "").strip()
    if description and not description.endswith("."):
        description += "."
    return {
        "name": meta.get("name", os.path.basename(folder)),
        "version": meta.get("version", ""),
        "license": meta.get("license", ""),
        "repository": repository,
        "description": description,
        "holder": author,
        "files": files,
    }


def literal(text):
    """A C++ string literal of the text's UTF-8 bytes, in pieces of at most a
    few kilobytes."""
    pieces = []
    piece = []
    size = 0
    for byte in text.encode("utf-8"):
        if byte == 0x5C:
            s = "\\\\"
        elif byte == 0x22:
            s = '\\"'
        elif byte == 0x0A:
            s = "\\n"
        elif byte == 0x09:
            s = "\\t"
        elif byte < 0x20 or byte == 0x7F or byte == 0x3F:
            # Octal, so no following digit is read into it; "?" too, so no
            # trigraph is ever spelled.
            s = "\\%03o" % byte
        else:
            s = chr(byte) if byte < 0x80 else "\\%03o" % byte
        piece.append(s)
        size += len(s)
        if byte == 0x0A and size > 3000:
            pieces.append('"' + "".join(piece) + '"')
            piece = []
            size = 0
    pieces.append('"' + "".join(piece) + '"')
    return "\n        ".join(pieces)


def write_table(rows, out):
    lines = [
        "// Generated by tools/licenses.py from the packages this build links and",
        "// compiles in; rebuilt with the program, never edited by hand.",
        "",
        '#include "wendle/works.hpp"',
        "",
        "#include <array>",
        "",
        "namespace wendle::works {",
        "",
        "namespace {",
        "",
        "    using wendle_ui::open_source::Kind;",
        "    using wendle_ui::open_source::LicenseFile;",
        "    using wendle_ui::open_source::Work;",
        "",
    ]
    texts = []
    for at, row in enumerate(rows):
        entries = []
        for name, text in row["files"]:
            entries.append("{ %s, %d }" % (literal(name), len(texts)))
            texts.append(text)
        lines.append("    constexpr std::array<LicenseFile, %d> FILES_%d { { %s } };" % (len(entries), at, ", ".join(entries)))
    lines.append("")
    lines.append("    constexpr std::array<std::string_view, %d> TEXTS {" % max(len(texts), 1))
    for text in texts:
        lines.append("        %s," % literal(text))
    if not texts:
        lines.append('        "",')
    lines.append("    };")
    lines.append("")
    lines.append("    constexpr std::array<Work, %d> ROWS {" % max(len(rows), 1))
    for at, row in enumerate(rows):
        fields = [literal(row[k]) for k in ("name", "version", "license", "repository", "description", "holder")]
        lines.append("        Work { %s, FILES_%d, Kind::Package }," % (", ".join(fields), at))
    if not rows:
        lines.append("        Work {},")
    lines.append("    };")
    lines += [
        "",
        "} // namespace",
        "",
        "wendle_ui::open_source::Packages packages()",
        "{",
        "    return { std::span<Work const>(ROWS).first(%d), TEXTS };" % len(rows),
        "}",
        "",
        "} // namespace wendle::works",
        "",
    ]
    text = "\n".join(lines)
    # Unchanged output keeps its time, so nothing after it is rebuilt.
    try:
        with open(out, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(out + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(out + ".tmp", out)


def main():
    parser = argparse.ArgumentParser(description="Writes the works table from what the program is built from.")
    parser.add_argument("--program", required=True)
    parser.add_argument("--built-with", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        files = loaded_libraries(args.program)
        npm = []
        with open(args.built_with, encoding="utf-8") as f:
            for line in f:
                parts = line.rstrip("\n").split("\t")
                if len(parts) != 3:
                    continue
                kind, _, path = parts
                if kind == "npm":
                    npm.append(path)
                else:
                    files.append(path)
        packages = set(package_of_each(files).values())
        rows = debian_rows(packages) + sorted((npm_row(p) for p in dict.fromkeys(npm)), key=lambda r: r["name"])
        write_table(rows, args.out)
    except Failure as failure:
        print("licenses: " + str(failure), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
