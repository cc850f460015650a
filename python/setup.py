"""Builds the extension velkor._core with the project's CMake (the repository around this
folder) for the interpreter that runs the build, and puts it into the package."""

import os
import pathlib
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
PROJECT = HERE.parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not (PROJECT / "velkor" / "CMakeLists.txt").exists():
            sys.exit("velkor's sources were not found beside %s: install from a clone of the "
                     "repository (pip install --no-build-isolation ./python)" % HERE)
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        subprocess.run(["cmake", "-S", str(PROJECT), "-B", str(build),
                        "-DCMAKE_BUILD_TYPE=Release", "-DQSAR_TESTS=OFF", "-DQSAR_PYTHON=ON",
                        "-DQSAR_PYTHON_EXECUTABLE=" + sys.executable], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build), "--target", "velkor_python", "-j", jobs],
                       check=True)
        built = build / "python" / "velkor" / ("_core" + sysconfig.get_config_var("EXT_SUFFIX"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(ext_modules=[Extension("velkor._core", sources=[])], cmdclass={"build_ext": CMakeBuild})
