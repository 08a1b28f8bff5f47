# Sourced by the harness scripts: the Wine settings every run uses.
W=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
# No Mono/Gecko prompts, no host menu entries from shortcuts, no crash dialog that hangs a run.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
