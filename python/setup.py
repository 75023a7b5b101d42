"""Builds pxtif._core with the project's CMake (the `python` preset of the checkout this folder is
in) and puts the module and the three libraries it loads beside the package's Python files."""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

CHECKOUT = pathlib.Path(__file__).resolve().parent.parent


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        jobs = str(min(os.cpu_count() or 2, 8))
        run = lambda *command: subprocess.run(command, cwd=CHECKOUT, check=True)
        run("cmake", "--preset", "python", f"-DPython3_EXECUTABLE={sys.executable}")
        run("cmake", "--build", "--preset", "python", "--target", "pxtif_python", "-j", jobs)
        module = pathlib.Path(self.get_ext_fullpath(ext.name))
        module.parent.mkdir(parents=True, exist_ok=True)
        with tempfile.TemporaryDirectory() as staging:
            run("cmake", "--install", str(CHECKOUT / "build" / "python"), "--component", "python", "--prefix", staging)
            for item in (pathlib.Path(staging) / "pxtif").iterdir():
                if item.name.startswith("_core."):
                    shutil.copyfile(item, module)
                elif item.is_symlink():
                    # A library by the name it is loaded by (its SONAME link), not twice.
                    shutil.copyfile(item.resolve(), module.parent / item.name)


setup(ext_modules=[Extension("pxtif._core", sources=[])], cmdclass={"build_ext": CMakeBuild})
