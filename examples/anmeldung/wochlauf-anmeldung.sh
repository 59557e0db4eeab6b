# WOCHLAUF bei der ersten Anmeldung des Tages am Terminal. Am Ende von
# ~/.profile (bei bash mit einer ~/.bash_profile: dort) anfügen:
#
#   if [ -r /usr/share/wochlauf/wochlauf-anmeldung.sh ]; then . /usr/share/wochlauf/wochlauf-anmeldung.sh; fi
#
# Der Wochenplan liegt in ~/wochlauf (oder im Verzeichnis $WOCHLAUF_PLAN), das
# Protokoll WOCHLAUF.LOG entsteht daneben.
#
# - Gestartet wird nur in einer interaktiven Shell mit Terminal als Ein- und
#   Ausgabe: nicht bei "su - -c", scp, sftp, cron oder einer grafischen
#   Anmeldung, die ~/.profile liest.
# - Gestartet wird einmal am Tag: steht in WOCHLAUF.LOG schon ein START von
#   heute, geschieht nichts. Einen weiteren Lauf am selben Tag startet
#   "(cd ~/wochlauf && wochlauf)" oder WOCHLAUF_ERZWINGEN=1 in der Umgebung.
# - Die Anmeldung geht in jedem Fall weiter: ein fehlender Plan und ein Fehler
#   des Laufs werden gemeldet, und alles läuft in einer Subshell, die
#   Verzeichnis und Variablen der Anmeldung unverändert lässt.
case $- in
  *i*)
    if [ -t 0 ] && [ -t 1 ]; then
      (
        plan=${WOCHLAUF_PLAN:-$HOME/wochlauf}
        if ! command -v wochlauf >/dev/null 2>&1; then
          echo "wochlauf-anmeldung: das Programm wochlauf fehlt; nichts gestartet." >&2
        elif [ ! -f "$plan/WOCHLAUF.PRG" ]; then
          echo "wochlauf-anmeldung: kein Wochenplan $plan/WOCHLAUF.PRG; nichts gestartet." >&2
        elif cd "$plan"; then
          # The log's own date form, "mm-dd-yyyy hh:mm:ss START ...".
          if [ -n "${WOCHLAUF_ERZWINGEN:-}" ] ||
             ! LC_ALL=C grep -q "^$(date +%m-%d-%Y) [0-9:]* START " WOCHLAUF.LOG 2>/dev/null; then
            wochlauf || echo "wochlauf-anmeldung: wochlauf endete mit Status $?." >&2
          fi
        fi
      ) || :
    fi
    ;;
esac
