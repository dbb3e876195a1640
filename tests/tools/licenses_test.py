#!/usr/bin/env python3
"""tools/licenses.py: Debian licence names in SPDX, copyright files read
(machine-readable or whole), the texts written as C++ literals that compile
back to the same bytes, and a build that stops when a file belongs to no
package or a package has no copyright file."""

import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "tools", "licenses.py")
spec = importlib.util.spec_from_file_location("licenses", SCRIPT)
licenses = importlib.util.module_from_spec(spec)
spec.loader.exec_module(licenses)

MACHINE_READABLE = """Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: sample
Source: see https://example.org/sample/ for the sources

Files: *
Copyright: 2001-2020 First Holder
    2015 Second Holder
License: LGPL-2.1+

Files: debian/*
Copyright: 2020 Packager
License: GPL-2+

License: LGPL-2.1+
    This library is free software; you can redistribute it.
    .
      An indented line stays indented.

License: GPL-2+
 The GPL text.
"""


class Expressions(unittest.TestCase):
    def test_debian_names_become_spdx(self):
        cases = [
            ("Expat", "MIT"),
            ("BSD-3-clause", "BSD-3-Clause"),
            ("LGPL-2.1+", "LGPL-2.1-or-later"),
            ("GPL-2", "GPL-2.0-only"),
            ("GPL-3.0+", "GPL-3.0-or-later"),
            ("LGPL-3", "LGPL-3.0-only"),
            ("zlib/libpng", "Zlib"),
            ("Apache-2.0 or Expat", "Apache-2.0 OR MIT"),
            ("GPL-2+ and BSD-2-clause", "GPL-2.0-or-later AND BSD-2-Clause"),
            ("GPL-3+ with GCC-Runtime-3.1 exception", "GPL-3.0-or-later WITH GCC-exception-3.1"),
            ("GPL-2+ with Some Odd exception", "GPL-2.0-or-later WITH LicenseRef-Some-Odd-exception"),
            ("BSD-3-clause or GPL-3, and Expat", "(BSD-3-Clause OR GPL-3.0-only) AND MIT"),
            # Unknown names are kept as references, never dropped or guessed.
            ("zlib-libpng-like-permissive", "LicenseRef-zlib-libpng-like-permissive"),
            ("PublicDomain_Sam", "LicenseRef-PublicDomain-Sam"),
        ]
        for debian, spdx in cases:
            with self.subTest(debian=debian):
                self.assertEqual(licenses.spdx_expression(debian), spdx)


class Copyright(unittest.TestCase):
    def test_machine_readable_file_gives_its_files_star_licence(self):
        expression, holder, source, files = licenses.read_copyright(MACHINE_READABLE)
        self.assertEqual(expression, "LGPL-2.1-or-later")
        self.assertEqual(holder, "2001-2020 First Holder; 2015 Second Holder")
        self.assertEqual(source, "https://example.org/sample/")
        self.assertEqual(
            files,
            [("LICENSE", "This library is free software; you can redistribute it.\n\n  An indented line stays indented.")],
        )

    def test_several_licences_give_a_file_each(self):
        text = MACHINE_READABLE.replace("License: LGPL-2.1+\n\nFiles: debian", "License: LGPL-2.1+ or GPL-2+\n\nFiles: debian", 1)
        expression, _, _, files = licenses.read_copyright(text)
        self.assertEqual(expression, "LGPL-2.1-or-later OR GPL-2.0-or-later")
        self.assertEqual([name for name, _ in files], ["LICENSE-LGPL-2.1+", "LICENSE-GPL-2+"])
        self.assertEqual(files[1][1], "The GPL text.")

    def test_text_in_the_files_paragraph_is_its_licence(self):
        text = MACHINE_READABLE.replace("License: LGPL-2.1+\n\nFiles: debian", "License: Expat\n Own text.\n\nFiles: debian", 1)
        self.assertEqual(licenses.read_copyright(text)[3], [("LICENSE", "Own text.")])

    def test_what_cant_be_read_is_the_whole_file(self):
        cases = {
            "free text": "This is the Debian package of sample.\n\nCopyright: someone\n",
            "no Files: *": MACHINE_READABLE.replace("Files: *", "Files: src/*"),
            "a licence with no text": MACHINE_READABLE.replace("License: LGPL-2.1+\n    This", "License: Other\n    This"),
        }
        for why, text in cases.items():
            with self.subTest(why=why):
                self.assertEqual(licenses.read_copyright(text), ("LicenseRef-debian-copyright", "", "", [("copyright", text)]))


class Literals(unittest.TestCase):
    def test_a_literal_compiles_back_to_the_same_bytes(self):
        text = 'quote " backslash \\ trigraph ??= tab\t nul-free \x01 é ✓ ' + "long line\n" * 800 + "7"
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "t.cpp")
            with open(source, "w", encoding="utf-8") as f:
                f.write("#include <cstdio>\nint main() { std::fputs(%s, stdout); }\n" % licenses.literal(text))
            program = os.path.join(folder, "t")
            subprocess.run(["g++", "-std=c++20", "-o", program, source], check=True)
            out = subprocess.run([program], stdout=subprocess.PIPE, check=True).stdout
        self.assertEqual(out, text.encode("utf-8"))


class Failures(unittest.TestCase):
    def run_script(self, built_with):
        with tempfile.TemporaryDirectory() as folder:
            listing = os.path.join(folder, "built_with.txt")
            with open(listing, "w", encoding="utf-8") as f:
                f.write(built_with)
            out = os.path.join(folder, "works.cpp")
            done = subprocess.run(
                [sys.executable, SCRIPT, "--program", "/bin/true", "--built-with", listing, "--out", out],
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
                text=True,
            )
            table = None
            if os.path.exists(out):
                with open(out, encoding="utf-8") as f:
                    table = f.read()
        return done, table

    def test_a_program_gets_a_row_for_each_package_it_loads(self):
        done, table = self.run_script("")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn('Work { "libc6", ', table)

    def test_a_file_of_no_package_stops_the_build(self):
        with tempfile.NamedTemporaryFile(suffix=".a") as stray:
            done, table = self.run_script("static\tstray\t%s\n" % stray.name)
        self.assertEqual(done.returncode, 1)
        self.assertIn("belongs to no Debian package", done.stderr)
        self.assertIsNone(table)

    def test_a_package_without_a_copyright_file_stops_the_build(self):
        real = licenses.package_facts
        licenses.package_facts = lambda packages: {}
        try:
            with self.assertRaises(licenses.Failure) as caught:
                licenses.debian_rows({"no-such-package-of-wendle"})
        finally:
            licenses.package_facts = real
        self.assertIn("has no copyright file", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
