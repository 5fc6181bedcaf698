"""`cmake --install` into a fresh prefix gives a tool that runs from there with
no environment set, and keeps running when the prefix moves."""

import os
import shutil
import subprocess
import tempfile
import unittest

from installed import start_and_quit

BUILD = os.path.abspath(os.environ["LANFLASH_BUILD"])
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CMAKE = os.environ.get("LANFLASH_CMAKE", "cmake")
PKGLIBDIR = os.environ["LANFLASH_PKGLIBDIR"]
VERSION = os.environ["LANFLASH_VERSION"]
LIBRARY = "libvexa_client.so"


def cmake(*args):
    done = subprocess.run([CMAKE, *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise AssertionError(f"cmake {' '.join(args)} failed:\n{done.stdout.decode()}")
    return done.stdout.decode()


class Install(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="lanflash install ")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def installed(self, build, name):
        prefix = os.path.join(self.dir, name)
        cmake("--install", build, "--prefix", prefix)
        return prefix

    def test_installed_tool_finds_its_library_from_any_prefix(self):
        prefix = self.installed(BUILD, "pre fix")
        for path in ("bin/lanflash", f"{PKGLIBDIR}/{LIBRARY}", "share/man/man1/lanflash.1",
                     "share/doc/lanflash/README.md", "share/bash-completion/completions/lanflash"):
            self.assertTrue(os.path.isfile(os.path.join(prefix, path)), path)
        with open(os.path.join(prefix, "share/man/man1/lanflash.1")) as page:
            self.assertIn(f'"lanflash {VERSION}"', page.read())

        self.assertEqual(start_and_quit(os.path.join(prefix, "bin", "lanflash"))[1], 0)

        # The run path is relative: a moved prefix still works, and it is the
        # prefix's own library that the tool loads.
        moved = os.path.join(self.dir, "moved", "other prefix")
        os.makedirs(os.path.dirname(moved))
        os.rename(prefix, moved)
        self.assertEqual(start_and_quit(os.path.join(moved, "bin", "lanflash"))[1], 0)
        os.remove(os.path.join(moved, PKGLIBDIR, LIBRARY))
        done = subprocess.run([os.path.join(moved, "bin", "lanflash")], env={"PATH": "/usr/bin:/bin"},
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=10)
        self.assertEqual(done.returncode, 127)
        self.assertIn(LIBRARY.encode(), done.stderr)

    def test_vendor_library_build_installs_no_stand_in_and_takes_the_vendors(self):
        build = os.path.join(self.dir, "vendor build")
        cmake("-S", SOURCE, "-B", build, "-DLANFLASH_TESTS=OFF",
              f"-DCMAKE_BUILD_TYPE={os.environ.get('LANFLASH_BUILD_TYPE', '')}",
              f"-DCMAKE_CXX_FLAGS={os.environ.get('LANFLASH_CXX_FLAGS', '')}",
              f"-DCMAKE_EXE_LINKER_FLAGS={os.environ.get('LANFLASH_EXE_LINKER_FLAGS', '')}",
              f"-DVEXA_CLIENT_LIBRARY={os.path.join(BUILD, LIBRARY)}")
        cmake("--build", build, "--target", "lanflash", "--parallel", "2")
        prefix = self.installed(build, "vendor prefix")
        self.assertTrue(os.path.isfile(os.path.join(prefix, "bin", "lanflash")))
        self.assertFalse(os.path.exists(os.path.join(prefix, PKGLIBDIR)))

        # README: the vendor's library goes where the stand-in would be.
        os.makedirs(os.path.join(prefix, PKGLIBDIR))
        shutil.copy(os.path.join(BUILD, LIBRARY), os.path.join(prefix, PKGLIBDIR, LIBRARY))
        self.assertEqual(start_and_quit(os.path.join(prefix, "bin", "lanflash"))[1], 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
