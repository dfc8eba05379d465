# Run by the install: writes the desktop entry with the program's installed path in Exec, so that
# an install under any prefix (given when configuring or to "cmake --install --prefix") starts
# the program it installed, also from a prefix that is not on the search path.
# Given: PLENWICK_DESKTOP_TEMPLATE (the entry with "@PLENWICK_EXEC@" left to fill),
# PLENWICK_DESKTOP_NAME (the installed file's name), PLENWICK_BINDIR, PLENWICK_DATADIR.

if(IS_ABSOLUTE "${PLENWICK_BINDIR}")
  set(program "${PLENWICK_BINDIR}/plenwick")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${PLENWICK_BINDIR}/plenwick")
endif()
if(IS_ABSOLUTE "${PLENWICK_DATADIR}")
  set(applications "${PLENWICK_DATADIR}/applications")
else()
  set(applications "${CMAKE_INSTALL_PREFIX}/${PLENWICK_DATADIR}/applications")
endif()

# A path of plain characters goes as it is; any other in double quotes, with the Exec key's
# escapes ('"', '`', '$' and '\' after a backslash, '%' doubled) and then the file format's own
# escaping of each backslash.
if(program MATCHES "^[A-Za-z0-9_./+-]+$")
  set(PLENWICK_EXEC "${program}")
else()
  string(REPLACE "\\" "\\\\" quoted "${program}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(PLENWICK_EXEC "\"${quoted}\"")
endif()

# Filled in a folder of this install's own: installs that run at once (into other prefixes) would
# otherwise write and remove one another's file.
get_filename_component(staging "${PLENWICK_DESKTOP_TEMPLATE}" DIRECTORY)
string(RANDOM LENGTH 16 run)
set(entry "${staging}/install-${run}/${PLENWICK_DESKTOP_NAME}")
configure_file("${PLENWICK_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${applications}" TYPE FILE FILES "${entry}")
file(REMOVE_RECURSE "${staging}/install-${run}")
