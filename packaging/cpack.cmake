# The Debian package of the installed tree (scripts/package.sh): one package,
# paired-comparison-kit_VERSION_ARCH.deb, installing under /usr. Its
# dependencies on shared libraries are read from the binaries by
# dpkg-shlibdeps; what the programs load by name rather than link is added.

set(KIT_PACKAGE_CONTACT "Paired-comparison kit maintainers <paired-comparison-kit@localhost>"
    CACHE STRING "The Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME paired-comparison-kit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KIT_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "paired-comparison preference studies: experiment and dual-scaling analysis")
set(CPACK_PACKAGE_DESCRIPTION [=[
A research kit for paired-comparison preference studies. wendro takes one
subject through every pair of the stimuli and writes a response file; orvik
merges the response files into a data file and analyses it by dual scaling
(dominance matrix, eigenvalues as squared correlation ratios, subject and
stimulus scores, in 80-bit extended precision), writes a fixed-format report
(Shift-JIS, CR LF), the scores as CSV and the joint plot as PNG, SVG or PDF,
with or without a display. The windows speak Japanese.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by name, not linked: Qt's Japanese catalogue for its dialogs, and the
# Gothic face that stands in for the font names the windows give.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-ipafont-gothic")
include(CPack)
