# WOCHLAUF bei jeder Anmeldung: am Ende von ~/.profile einlesen lassen,
#   . /usr/share/doc/wochlauf/examples/wochlauf-anmeldung.sh
# oder die Zeilen dorthin kopieren. Der Wochenplan liegt in ~/wochlauf
# (oder in $WOCHLAUF_PLAN), das Protokoll WOCHLAUF.LOG entsteht daneben.
# Die Unterschale laesst das Verzeichnis der Anmeldung unveraendert.
if command -v wochlauf >/dev/null 2>&1 && [ -f "${WOCHLAUF_PLAN:-$HOME/wochlauf}/WOCHLAUF.PRG" ]; then
  (cd "${WOCHLAUF_PLAN:-$HOME/wochlauf}" && wochlauf)
fi
