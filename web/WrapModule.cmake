# cmake -DTEMPLATE=tarnock.mjs.in -DCORE=glue.js -DOUTPUT=tarnock.mjs -P WrapModule.cmake
# Pastes emscripten's classic glue into the ES module's template. A plain
# replace, not configure_file: the glue's own @...@ must stay as they are.
file(READ "${TEMPLATE}" module)
file(READ "${CORE}" core)
string(FIND "${module}" "//@TARNOCK_CORE@" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no //@TARNOCK_CORE@ marker")
endif()
string(REPLACE "//@TARNOCK_CORE@" "${core}" module "${module}")
file(WRITE "${OUTPUT}.tmp" "${module}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
