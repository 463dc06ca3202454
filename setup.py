"""Builds the Python package `tarnock` for pip and `python3 -m build`.

The pure-Python files come from python/tarnock/; the extension module
tarnock._tarnock is built by the project's own CMake build (Release, the
module target only) for the interpreter running this script, and copied into
the package. Nothing is fetched: CMake, a C++ compiler and pybind11 (Debian:
cmake g++ pybind11-dev python3-dev) must be there.
"""
import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = os.path.dirname(os.path.abspath(__file__))
# setuptools' own folders, apart from the CMake build folders of the tree.
BUILD_BASE = "build-python"


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(\s*Tarnock\s+VERSION\s+([0-9.]+)", f.read()).group(1)


class CMakeModule(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class BuildWithCMake(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.check_call([
            "cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
            "-DTARNOCK_TESTS=OFF", "-DTARNOCK_GUI=OFF", "-DTARNOCK_BENCH=OFF",
            "-DPython_EXECUTABLE=" + sys.executable,
        ])
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.check_call(["cmake", "--build", build, "--target", "tarnock_python", "-j", jobs])
        built = glob.glob(os.path.join(build, "python", "tarnock", "_tarnock*.so"))
        if len(built) != 1:
            raise RuntimeError("the CMake build made no extension module (is pybind11-dev installed?)")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


os.makedirs(os.path.join(SOURCE, BUILD_BASE), exist_ok=True)
setup(
    version=project_version(),
    packages=["tarnock"],
    package_dir={"": "python"},
    package_data={"tarnock": ["__init__.pyi", "py.typed"]},
    ext_modules=[CMakeModule("tarnock._tarnock")],
    cmdclass={"build_ext": BuildWithCMake},
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
    zip_safe=False,
)
