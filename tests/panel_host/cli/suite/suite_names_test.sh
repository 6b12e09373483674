#!/usr/bin/env bash
# panelhost test on a fleet whose names a builder's machine may hold: a
# folder outside the ANSI code page (самолёт), one inside it with spaces
# (ütf8 dir é), a folder and a file Windows cannot open by their names, a
# folder nobody may read (chmod 000; as root, with the reading capabilities
# dropped), and links back up the tree. Every scenario is flown once or said
# as an ERROR naming what could not be read; a scenario whose texts hold
# other scripts and control characters, and one saved in the ANSI code page,
# are reported as written: JUnit valid (xmllint, junit.xsd) and UTF-8, run.json
# UTF-8 with each text exact, index.html linking every run's page by a
# percent-encoded URL, the terminal's lines with no control character
# left to act (and UTF-8 on a terminal). A parameter text and an INI path
# the module cannot take are refused, naming them. A path printed from one
# given keeps its separator.
#   suite_names_test.sh SOURCE PANELHOST
set -u
top=$1 host=$2
export WINEPREFIX=${KX4_WINEPREFIX:-$top/build/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=d'
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
fail=0
said=""
bad() { echo "FAILED: $*"; fail=1; }

aircraft() {  # FOLDER: the suite test's aircraft with its WAV files
  mkdir -p "$1"
  cp "$top/tests/panel_host/cli/suite/aircraft/"{starter.scn,unreadable.scn,sound.ini} "$1/"
  cp "$top/examples/demo_aircraft/"*.wav "$1/"
}
aircraft "fleet/самолёт"
aircraft "fleet/ütf8 dir é"
aircraft fleet/plain
rm "fleet/самолёт/unreadable.scn" fleet/plain/unreadable.scn
ln -s .. fleet/plain/loop            # back to fleet, the folder given
ln -s ../plain fleet/plain/again     # plain itself
mkdir fleet/plain/deep && ln -s ../.. fleet/plain/deep/up
mkdir fleet/locked && cp fleet/plain/starter.scn fleet/locked/ && chmod 000 fleet/locked
mkdir 'fleet/bad?dir' && cp fleet/plain/starter.scn 'fleet/bad?dir/'
cp fleet/plain/starter.scn 'fleet/what?.scn'
# Texts in other scripts and with control characters (ESC, BEL, SOH); one
# scenario saved by an editor in the ANSI code page (ê as the byte 0xEA).
names="fleet/ütf8 dir é/names é 日本.scn"
printf '%s\n' 'module kx4_sound.gau' 'ini sound.ini' 'rate 18' 'at 0.2s set démarreur_ñ 1' \
  $'at 0.3s set esc\e[31mred\a 1' 'print' $'at 0.5s expect box "Fenêtre 日本 \e[0m\x01"' \
  'at 0.6s expect suite_starter == 0' > "$names"
printf 'module kx4_sound.gau\nini sound.ini\nrate 18\nat 0.5s expect box "Fen\xeatre"\n' > "fleet/ütf8 dir é/ansi.scn"
# What the module cannot take: a parameter text outside the code page, and an
# INI outside it that is not there (so no short name stands in for it).
printf 'module kx4_sound.gau\nparams звук\nat 0.5s expect suite_starter == 0\n' > fleet/plain/params.scn
printf 'module kx4_sound.gau\nini нет/sound.ini\nat 0.5s expect suite_starter == 0\n' > fleet/plain/missing_ini.scn

# Root reads any folder; without its reading capabilities it meets the
# folder's permissions as a builder does.
as_builder=()
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null; then as_builder=(setpriv --bounding-set=-dac_override,-dac_read_search)
  else echo "skipped: root without setpriv reads the locked folder"; rm -rf fleet/locked; fi
fi
suite() {  # ARGS...: what the suite said, then "exit N"
  said=$("${as_builder[@]}" wine "$host" test "$@" 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
}
expect() {  # WHAT PATTERN
  echo "$said" | grep -Eq -- "$2" && return 0
  bad "$1: no line matching '$2' in:"; echo "$said" | sed 's/^/    /'
}
count() { echo "$said" | grep -Ec -- "$1"; }

suite fleet --out 'résultats/日本' --junit junit.xml -j 4
expect "exit status" '^exit 2$'
# Each line: the scenario or folder, and what the suite says of it.
while IFS='|' read -r what pattern; do
  expect "$what" "$pattern"
done <<'LINES'
non-code-page folder flown|^met +самолёт/starter\.scn +5 of 5 met
code-page folder with spaces flown|^met +ütf8 dir é/starter\.scn +5 of 5 met
the plain folder flown|^met +plain/starter\.scn +5 of 5 met
unreadable folder said|^ERROR +locked/ +cannot be read
why it is unreadable|cannot read the folder fleet/locked: .*\(error 5\)$
folder Windows cannot open said|^ERROR +bad\?dir/ +cannot be read
why that one|cannot read the folder fleet/bad\?dir: .*\(error 123\)$
file Windows cannot open said|^ERROR +what\?\.scn +does not read or run
why that file|fleet/what\?\.scn: cannot open the scenario file: .*\(error 123\)$
a parameter text the module cannot take|fleet/plain/params\.scn:2: params звук: the module takes its parameter text in the ANSI code page \([0-9]+\), which has not all
an INI path the module cannot take|fleet/plain/missing_ini\.scn:2: ini нет/sound\.ini: .*нет.sound\.ini: the module takes its paths in the ANSI code page \([0-9]+\).*not there
other scripts and escaped controls in an expectation|^ +ütf8 dir é/names é 日本\.scn:7: at 0\.5s expect box "Fenêtre 日本 \\x1B\[0m\\x01": 
other scripts in a warning|names é 日本\.scn:4: warning: set démarreur_ñ: 
escaped controls in a warning|names é 日本\.scn:5: warning: set esc\\x1B\[31mred\\x07: 
an ANSI scenario read as written|^ +ütf8 dir é/ansi\.scn:4: at 0\.5s expect box "Fenêtre": 
a separator as given|^ +fleet/ütf8 dir é/unreadable\.scn:5: expected a time
the index's path as given|^index: résultats/日本/index\.html$
LINES
expect "a line for each scenario and folder" '^11 scenarios: 3 met, 2 unmet, 6 did not read or run'
[ "$(count 'plain/starter\.scn')" = 1 ] || bad "plain/starter.scn is not flown exactly once"
[ "$(count '(loop|again|deep)/')" = 0 ] || bad "a scenario was found again through a link: $(echo "$said" | grep -E '(loop|again|deep)/')"
if printf '%s' "$said" | LC_ALL=C grep -q $'[\x01-\x08\x0b\x0c\x0e-\x1f\x7f]'; then
  bad "a control character reached the suite's lines raw"
fi

# JUnit: valid XML in UTF-8, and against the schema; the names and the escaped text in it.
xmllint --noout junit.xml 2>xmllint.txt || { bad "junit.xml is not well-formed:"; cat xmllint.txt; }
xmllint --noout --schema "$top/tests/panel_host/cli/suite/junit.xsd" junit.xml 2>/dev/null || bad "junit.xml is not valid JUnit XML"
for name in 'самолёт/starter.scn' 'ütf8 dir é/starter.scn' 'locked/' 'bad?dir/' 'names é 日本.scn'; do
  [ "$(xmllint --xpath "count(//testcase[contains(@name,'$name')])" junit.xml 2>/dev/null)" = 1 ] ||
    bad "junit.xml has no testcase named $name"
done
xmllint --xpath 'string(//testcase[contains(@name,"names")]/failure[1]/@message)' junit.xml |
  grep -qF 'expect box "Fenêtre 日本 \x1B[0m\x01"' || bad "junit.xml's failure does not hold the text as written, escaped"

# run.json: UTF-8 JSON whose texts are the scenario's exactly; index.html:
# UTF-8, each link a URL that leads to its run's page.
python3 - "résultats/日本" <<'PYTHON' || fail=1
import json, os, re, sys, urllib.parse
out = sys.argv[1]
problems = []
run = json.load(open(os.path.join(out, "ütf8 dir é", "names é 日本", "run.json"), encoding="utf-8"))
texts = [e["text"] for e in run["expectations"]]
if 'at 0.5s expect box "Fenêtre 日本 \x1b[0m\x01"' not in texts: problems.append("run.json's expectation text: %r" % texts)
warnings = " ".join(w["text"] for w in run["warnings"])
for part in ("démarreur_ñ", "esc\x1b[31mred\x07"):
    if part not in warnings: problems.append("run.json's warnings lack %r: %r" % (part, warnings))
ansi = json.load(open(os.path.join(out, "ütf8 dir é", "ansi", "run.json"), encoding="utf-8"))
if ansi["expectations"][0]["text"] != 'at 0.5s expect box "Fenêtre"': problems.append("the ANSI scenario: %r" % ansi["expectations"][0]["text"])
index = open(os.path.join(out, "index.html"), "rb").read().decode("utf-8")  # raises where it is not UTF-8
links = re.findall(r'href="([^"]*)"', index)
if len(links) != 5: problems.append("index.html links %d reports, not 5: %r" % (len(links), links))
for link in links:
    if re.search(r"[^A-Za-z0-9%/._~-]", link): problems.append("a link not percent-encoded: " + link)
    if not os.path.isfile(os.path.join(out, urllib.parse.unquote(link))): problems.append("a link to no page: " + link)
for problem in problems: print("FAILED: " + problem)
sys.exit(1 if problems else 0)
PYTHON

# A terminal: the names in UTF-8 as the console shows them, not as the ANSI code page reads their bytes.
if command -v script >/dev/null; then
  # Wine's console draws a line with cursor moves between its characters: those taken out.
  shown=$(script -qc "wine '$host' test 'fleet/самолёт' --out 'outt/日本'" /dev/null 2>&1 |
          sed 's/\x1b\[[0-9;?]*[A-Za-z]//g')
  printf '%s' "$shown" | grep -q 'outt/日本' || bad "a terminal is not shown the names in UTF-8: $(printf '%s' "$shown" | head -3)"
  printf '%s' "$shown" | grep -q 'Ã' && bad "a terminal is shown UTF-8 read as the ANSI code page"
else
  echo "skipped: no script(1) for a terminal"
fi

# A path printed keeps the separator it was given with: '\' in, '\' out.
suite 'fleet\plain' --out 'out\back' -k starter
expect "backslashes kept" '^index: out\\back\\index\.html$'
mkdir -p 'outr/a b'
said=$(wine "$host" run --scenario 'fleet/самолёт/starter.scn' --out 'outr/a b' --no-device --host-clock 2>&1 | tr -d '\r')
expect "run's page as given" '^report: outr/a b/report\.html$'
[ -s 'outr/a b/report.html' ] || bad "run --out 'outr/a b' left no report.html"

[ $fail = 0 ] && echo "panelhost test: names in any script flown, what cannot be read said, links followed once, files valid UTF-8"
exit $fail
