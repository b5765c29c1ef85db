#!/usr/bin/env bash
# A demo station without hardware: lays out, once, a station in DIR (a program folder of its
# own with its data folder and project template, the stores made from factorydb/schema, a
# demo operator, order and article, an S19 file with its symbol file beside it (.sym, the
# frames the first module sends) and a settings file), starts a bus hub and two simulated
# modules, prints
#   hub ADDR / config DIR / s19 PATH / operator NAME PASSWORD expert CODE / ready
# (CODE: the access code of the module data window's expert view, F6)
# and keeps hub and modules running until SIGTERM (or SIGINT), when it stops them and ends.
#   tools/demo-station.sh DIR
# KIV_BIN_DIR names the built programs (default: build/bin of this checkout).
# KIV_DEMO_PACE=1 gives every frame on the hub its bit time (a real bus's speed).
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${KIV_BIN_DIR:-$top/build/bin}"
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: tools/demo-station.sh DIR" >&2
  exit 2
fi
mkdir -p "$1"
dir="$(cd "$1" && pwd)"
case "$dir/" in
  "$top"/*) echo "demo-station: $dir lies in the checkout; choose a folder outside it" >&2; exit 2 ;;
esac
for p in KIV_Tevarin kiv-canhub kiv-modsim kiv-printersim DATA/IO_DEF_MUSTER.MDB DATA/CAN_DP.MDB Quadrel/_code/src/version_lib.h; do
  if [ ! -e "$bin/$p" ]; then
    echo "demo-station: $bin/$p is missing; build first (./run.sh or cmake --build build)" >&2
    exit 3
  fi
done
command -v sqlite3 >/dev/null || { echo "demo-station: sqlite3 is missing (tools/packages.txt)" >&2; exit 3; }
command -v srec_cat >/dev/null || { echo "demo-station: srec_cat is missing (package srecord)" >&2; exit 3; }

schema="$top/factorydb/schema"
program="$dir/program"
share="$dir/share"
config="$dir/config"
ini="$config/kiv-tevarin/KIV_Tevarin.ini"
factory="$share/Werksdaten/Werksdaten_CAN_Baugruppen/KIV_Moduldaten.mdb"
logdb="$share/IDNr_TraceVerwaltung.mdb"
oldlogs="$share/Werksdaten/LogDaten"
probatix="$share/Probatix.mdb"
events="$share/Production_Events.mdb"
cache="$share/Auftragscache.db"
software="$share/Software"
s19="$software/DEMO_VA500100.s19"
long_s19="$software/DEMO_LONG.s19"
scripts="$share/Scripts"
example_script="$scripts/DEMO_Module.txt"
projects="$dir/projects"
operator_file="$dir/operator.txt"
expert_file="$dir/expert.txt"

# The program folder: the built program and its driver libraries (hard links where the
# file system allows), its data folder and the project template. Refreshed on every start
# so that a new build is the one that runs; nothing is written into the build tree.
copy() { ln -f "$1" "$2" 2>/dev/null || cp -f --preserve=mode,timestamps "$1" "$2"; }
mkdir -p "$program/DATA"
for f in "$bin"/KIV_Tevarin "$bin"/lib*.so; do
  [ -e "$f" ] || continue
  to="$program/${f##*/}"
  if [ ! "$to" -ef "$f" ] && { [ ! -e "$to" ] || [ "$f" -nt "$to" ]; }; then
    copy "$f" "$to"
  fi
done
for f in CAN_DP.MDB IO_DEF_MUSTER.MDB; do
  [ -e "$program/DATA/$f" ] || cp -f "$bin/DATA/$f" "$program/DATA/$f"
done
rm -rf "$program/Quadrel/_code"
mkdir -p "$program/Quadrel/projects"
cp -R "$bin/Quadrel/_code" "$program/Quadrel/_code"

run_sql() { # database, schema script or "-", statements...
  local db="$1" script="$2"
  shift 2
  if [ "$script" = - ]; then
    sqlite3 -bail "$db" "$@" </dev/null
  else
    sqlite3 -bail "$db" ".read '$script'" "$@" </dev/null
  fi
}

if [ ! -e "$dir/.laid-out" ]; then
  rm -rf "$share" "$config" "$projects"
  mkdir -p "$(dirname "$factory")" "$oldlogs" "$software" "$(dirname "$ini")" "$projects"

  # The operator's password is made for this station and kept beside it for the next start.
  password="demo-$(od -An -N4 -tx1 /dev/urandom)"
  password="${password// /}"
  (umask 077; printf '%s\n' "$password" >"$operator_file")

  # The demo article's program: S1 records from 1900h, as the module simulator's fixtures use.
  srec_cat -generate 0x1900 0x2100 -repeat-string 'KIV Tevarin demo application ' \
    -o "$s19" -Motorola -address-length=2 -Output_Block_Size=16 -disable=data-count -crlf \
    -header 'KIV' -execution-start-address=0
  s19time="$(date -r "$s19" '+%d.%m.%Y %H:%M:%S')"

  run_sql "$factory" "$schema/factory_sqlite.sql" \
    "INSERT INTO \"Werksdaten\" (\"Teilenummer\", \"Zeichnungsnummer\", \"Bezeichnung\", \"HW_Version\", \"Geraetetypnummer\", \"Modulname\", \"Baudrate\", \"Port_nr\", \"Bit_nr\", \"HW_BL_active\", \"Bootloader_ID\", \"Bootloader_ID_ext\", \"Bootloader_ID_NIBBLE\", \"CAN_HW_Type\", \"Bootloader_CAN_Bus\", \"IO_DEF_Bezeichnung\", \"Trace_Codes\", \"Execute_Special_Routine\") VALUES ('100100', '1.123.456.01', 'Demo-Steuergerät', 'A', 3, 'Demo-Modul', 5, 0, 0, 0, $((0x1FFFFFF0)), 2, 0, 0, 1, 'DEMO', 0, 0);" \
    "INSERT INTO \"Verkaufsartikel\" (\"VA_Artikelnummer\", \"Artikelbezeichnung\", \"Zeichnungsnummer\", \"Teilenummer\", \"HW_Version\", \"Programm_Disable\", \"Programmcode_Name\", \"Programmcode_Pfad\", \"Programmcode_DateTime\", \"Programm_Baudrate\", \"Programm_SW_Version\", \"Modulname\", \"Bootloader_ID\", \"Bootloader_ID_ext\", \"Bootloader_ID_NIBBLE\", \"Bootloader_CAN_Bus\", \"KIV_Codes\", \"Port_nr\", \"Bit_nr\", \"Klischee_Active\") VALUES ('VA500100', 'Demo-Steuergerät programmiert', '1.123.456.01', '100100', 'A', 0, '$(basename "$s19")', '$software', '$s19time', 5, '1.0', 'Demo-Modul', '1FFFFFF0', 2, 0, 1, 0, 0, 0, 0);"
  run_sql "$logdb" "$schema/log_sqlite.sql"
  run_sql "$oldlogs/100100_Logdaten.mdb" "$schema/oldlog_sqlite.sql"
  run_sql "$probatix" "$schema/probatix_sqlite.sql" \
    "INSERT INTO \"UserList\" (\"UserID\", \"VorName\", \"NachName\", \"BerModus\", \"UserPW\") VALUES ('001', 'Anna', 'Demo', '40000000', '$password');"
  run_sql "$events" "$schema/production_events_sqlite.sql"
  run_sql "$cache" "$schema/order_cache_sqlite.sql" \
    "INSERT INTO \"tb_TEVARIN\" (\"MNR\", \"ANR\", \"MENG_1\", \"KOMM\", \"Datum\", \"KTXT\", \"AP\", \"Klischee\", \"Version\", \"Info\") VALUES ('VA500100', 'VA260001', 2, 'Demo', '$(date '+%Y-%m-%dT%H:%M:%S')', 'Demo-Auftrag', '', '', 'V0', '');"

  # A product of the data folder: the module type DEMO (HCS08) with its drawing numbers. Its
  # pins as a real product has them: the inputs, the row that ends them, the outputs, the
  # row that ends all pins (both hidden, every setting 0).
  separator_row() {
    echo "INSERT INTO PORT_PIN_DEF (Bezeichnung, port, bit, direction, pullup, pull_enable, int_edge, int_enable, value, hi_entprell_cnt, lo_entprell_cnt, visible) VALUES ('$1', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', 0);"
  }

  product="$program/DATA/IO_DEF_DEMO.MDB"
  cp -f "$bin/DATA/IO_DEF_MUSTER.MDB" "$product"
  run_sql "$product" - \
    "UPDATE MCU_HW_DEF SET MCU_TYP='HCS08', HW_Version='A,B';" \
    "INSERT INTO ZNR_TNR_DEF (ZNR, TNR, Description) VALUES ('1.123.456.01', '100100', 'Demo-Steuergerät');" \
    "INSERT INTO ZNR_TNR_DEF (ZNR, TNR, Description) VALUES ('1.123.456.02', '100101', 'Demo-Steuergerät groß');" \
    "INSERT INTO CAN_BAUDRATEN_DEF (Baudrate, activ, Jump_Width, Prescaler, Time_Segment1, Time_Segment2, Comment, Clock_Source, Osc_Clk) VALUES ('250kBit', 1, 1, 2, 5, 2, '', 0, 0);" \
    "INSERT INTO CAN_BAUDRATEN_DEF (Baudrate, activ, Jump_Width, Prescaler, Time_Segment1, Time_Segment2, Comment, Clock_Source, Osc_Clk) VALUES ('125kBit', 1, 1, 4, 5, 2, '', 0, 0);" \
    "INSERT INTO PORT_PIN_DEF (Bezeichnung, port, bit, direction, visible) VALUES ('DI_1', 'PORT_A', '0', 'PD_IN', 1);" \
    "$(separator_row OS_PORT_INPUT_PIN_MAX)" \
    "INSERT INTO PORT_PIN_DEF (Bezeichnung, port, bit, direction, visible) VALUES ('DO_1', 'PORT_A', '1', 'PD_OUT', 1);" \
    "$(separator_row OS_PORT_PIN_MAX)"
  # The CAN database a new project starts from: one bus at 125 kbit/s.
  run_sql "$program/DATA/CAN_DP.MDB" - \
    "INSERT INTO CAN_BAUDRATE (Baudrate, activ, Jump_Width, Prescaler, Time_Segment1, Time_Segment2, Comment, can_bus_id, gw_input, Clock_Source) VALUES ('125kBit', 1, 1, 4, 5, 2, '', 'CAN_BUS_0', 0, 0);"

  # What the first demo module sends while its application runs, and the symbol file beside
  # the demo program that names it, so that the CAN monitor shows live values.
  cat >"$software/DEMO_VA500100.frames" <<'EOF'
# ID TYPE DLC PERIOD_MS BYTES: counter, ramp, temperature 90 (50 C), voltage 2710h (100.00 V)
180 0 8 100 c r3 5A 10 27 00 00 00
EOF
  cat >"$software/DEMO_VA500100.sym" <<'EOF'
FormatVersion=5.0 // Do not edit!
UniqueVariables=True
Title="Demo-Modul"

{SEND}

[DEMO_STATUS]
ID=180h
DLC=8
CycleTime=100
Var=Zaehler unsigned 0,8
Var=Rampe unsigned 8,8
Var=Temperatur unsigned 16,8 /u:C /o:-40
Var=Spannung unsigned 24,16 /u:V /f:0.01 /p:2
EOF

  cat >"$ini" <<EOF
[LngPtnr]
LngId=1
[Eagle]
ProjectPath=$projects
EagleVersionSet=7
[Production]
TestFieldSharePath=$share
ProductionSharePath=$share
Werksdatenbank=sqlite:$factory
Logdatenbank=$logdb
LogdatenbankOldPath=$oldlogs
ProbatixDatenbank=sqlite:$probatix
SqlServerKiv=sqlite:$cache
[Flasher]
S19Path=$software
EOF

  # Production items run through: the mirror of the run log in the order cache store, a
  # factory-data order, the tester's rows of the demo modules, a label type for the demo
  # part number and a network label printer (the simulator started below).
  run_sql "$cache" "$schema/mirror_sqlite.sql" \
    "INSERT INTO \"tb_TEVARIN\" (\"MNR\", \"ANR\", \"MENG_1\", \"KOMM\", \"Datum\", \"KTXT\", \"AP\", \"Klischee\", \"Version\", \"Info\") VALUES ('100100', 'FA2600001', 2, 'Demo', '$(date '+%Y-%m-%dT%H:%M:%S')', 'Demo-Fertigungsauftrag', '', '', 'V0', '');"
  tested="$(date -d yesterday '+%Y-%m-%dT%H:%M:%S')"
  for serial in 1001 1003; do
    run_sql "$logdb" - \
      "INSERT INTO \"Baugruppen\" (\"TNR\", \"ANR\", \"TestArt\", \"IDNR\", \"Retest\", \"Pruefdatum\") VALUES ('100100', 'FA250001', 'Manuell', $serial, 0, '$tested');"
  done
  run_sql "$factory" - \
    "UPDATE \"Werksdaten\" SET \"Label_Typ\" = '1', \"Label_Anzahl\" = '1' WHERE \"Teilenummer\" = '100100';"
  label_line() { # type, order, command line, label variable or NULL
    printf "INSERT INTO \"L_Definition\" (\"L_Typ\", \"DruckerTyp\", \"L_Reihenfolge\", \"L_Commands\", \"L_Var_Kenner\") VALUES (%s, 1, %s, '%s', %s);" \
      "$1" "$2" "$3" "$4"
  }
  run_sql "$probatix" - \
    "INSERT INTO \"L_Var_Kenner_Def\" (\"L_Var_Kenner\", \"L_Var_Beschreibung\") VALUES (1, 'KIV_ANR'), (2, 'KIV_TNR'), (3, 'KIV_LP_IDX'), (4, 'KIV_IDNrn'), (5, 'KIV_DATUM_AKT');" \
    "$(label_line 1 1 '^XA' NULL)" "$(label_line 1 2 '^FO20,20^A0N,30,30^FDDemo-Modul^FS' NULL)" \
    "$(label_line 1 3 '^FO20,60^A0N,25,25^FDTNR:' "'2'")" "$(label_line 1 4 '^FDIDX:' "'3'")" \
    "$(label_line 1 5 '^FDSN:' "'4'")" "$(label_line 1 6 '^FDFA:' "'1'")" "$(label_line 1 7 '^FDDAT:' "'5'")" \
    "$(label_line 1 8 '^XZ' NULL)" \
    "$(label_line 0 1 '^XA' NULL)" "$(label_line 0 2 '^FO100,100^GB60,60,3^FS' NULL)" "$(label_line 0 3 '^XZ' NULL)"
  sed -i '/^\[Production\]$/a ProductionDruckerType=1\nProductionTcpDruckerName=127.0.0.1\nProductionTcpDruckerPort=0\nProductionDruckerActive=1' "$ini"
  touch "$dir/.laid-out"
fi
password="$(<"$operator_file")"

# The long demo program (the whole HCS08 flash window from 1900h): paced (KIV_DEMO_PACE=1)
# its download lasts long enough to be cancelled by hand. Made also for a station laid out
# before there was one.
if [ ! -s "$long_s19" ]; then
  srec_cat -generate 0x1900 0xBE00 -repeat-string 'KIV Tevarin long demo application ' \
    -o "$long_s19" -Motorola -address-length=2 -Output_Block_Size=16 -disable=data-count -crlf \
    -header 'KIV' -execution-start-address=0
fi

# The example script (docs/scripts.md) that runs against the demo modules; the script
# window's path box and file dialog start at it.
mkdir -p "$scripts"
if [ ! -s "$example_script" ]; then
  cat >"$example_script" <<'EOF'
# Example script of the demo station (see docs/scripts.md in the checkout).
# Scans the bus, selects the first demo module by its module name, reads its module
# name and its device type with serial number from its EEPROM, restarts its program.
BL_ID 1FFFFFFX
BAUD 125k
SCAN_ALL
MODULE_SELECT MODULNAME=Demo-Modul 1
MODULE_STOP
EEPROM_READ MASTER,127,30,ASCII   # the module name
EEPROM_READ MASTER,4,4            # device type (first byte) and serial number
MODULE_START
WAIT 200
EOF
fi
if ! grep -q '^ScriptPath=.' "$ini"; then
  sed -i '/^ScriptPath=/d' "$ini"
  sed -i "/^\[Flasher\]\$/a ScriptPath=$example_script" "$ini"
fi

# The expert view's access code, made for this station and kept beside it (also for a
# station laid out before there was one); the settings hold its SHA-256 value only.
if [ ! -s "$expert_file" ]; then
  expert="$(od -An -N4 -tx1 /dev/urandom)"
  expert="x${expert// /}"
  (umask 077; printf '%s\n' "$expert" >"$expert_file")
fi
expert="$(<"$expert_file")"
expert_hash="$(printf '%s' "$expert" | sha256sum)"
expert_hash="${expert_hash%% *}"
sed -i '/^ModuldatenExpertCode=/d' "$ini"
sed -i "/^\[Flasher\]\$/a ModuldatenExpertCode=$expert_hash" "$ini"

# A start with PRODUKTION keeps the production mode in the settings (ProductionActive), and a
# later start without a word would open the production login again: every start of the
# station drops it, so the program starts in the mode its own words ask for.
sed -i '/^ProductionActive=/d' "$ini"

# Hub and modules; each one ends with this script.
pids=()
stop() {
  trap - TERM INT EXIT
  local p
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap 'stop; exit 0' TERM INT
trap stop EXIT

fifo_dir="$(mktemp -d)"
mkfifo "$fifo_dir/hub" "$fifo_dir/m1" "$fifo_dir/m2" "$fifo_dir/m3"
"$bin/kiv-canhub" --listen 127.0.0.1:0 --stay ${KIV_DEMO_PACE:+--pace} >"$fifo_dir/hub" 2>"$dir/hub.log" &
pids+=($!)
exec 3<"$fifo_dir/hub"
hub=""
while read -r -t 10 line <&3; do
  case "$line" in "listening on "*) hub="${line#listening on }"; break ;; esac
done
if [ -z "$hub" ]; then echo "demo-station: the bus hub did not start (see $dir/hub.log)" >&2; exit 4; fi
cat <&3 >/dev/null &

start_module() { # number, options...
  local n="$1"
  shift
  mkdir -p "$dir/modules/$n"
  rm -f "$dir/modules/$n.control"
  mkfifo "$dir/modules/$n.control"
  local cfd
  exec {cfd}<>"$dir/modules/$n.control"
  "$bin/kiv-modsim" --hub "$hub" --state "$dir/modules/$n" "$@" <&"$cfd" >"$fifo_dir/m$n" 2>"$dir/modules/$n.log" &
  pids+=($!)
  local fd line ok=""
  exec {fd}<"$fifo_dir/m$n"
  while read -r -t 10 line <&"$fd"; do
    [ "$line" = ready ] && { ok=1; break; }
  done
  [ -n "$ok" ] || { echo "demo-station: demo module $n did not start (see $dir/modules/$n.log)" >&2; exit 4; }
  cat <&"$fd" >/dev/null &
}
start_module 1 --serial 1001 --type 3 --part-number 100100 --drawing 1.123.456.01 --hw-version A --order FA250001 --sw-version 0.9 --download-sw-version 1.0 --name 'Demo-Modul 1' \
  --app-frames "$software/DEMO_VA500100.frames"
start_module 2 --serial 1002 --type 3 --bl-id 1F12345X --name 'Demo-Modul 2'
# A third module like the first, switched off: a road test plugs it in through its control
# file (modules/3.control takes kiv-modsim's control lines, e.g. "power on 0").
start_module 3 --serial 1003 --type 3 --part-number 100100 --drawing 1.123.456.01 --hw-version A --order FA250001 --sw-version 0.9 --download-sw-version 1.0 --name 'Demo-Modul 3'
printf 'power off 0\n' >"$dir/modules/3.control"

# The network label printer: every job it receives is a file in printer/ of the station
# (label-0001.txt, ...); the settings name the port it listens on.
mkfifo "$fifo_dir/printer"
"$bin/kiv-printersim" --port 0 --jobs "$dir/printer" </dev/null >"$fifo_dir/printer" 2>"$dir/printer.log" &
pids+=($!)
exec {pfd}<"$fifo_dir/printer"
printer=""
while read -r -t 10 line <&"$pfd"; do
  case "$line" in "listening on "*) printer="${line#listening on }" ;; ready) break ;; esac
done
if [ -z "$printer" ]; then echo "demo-station: the label printer did not start (see $dir/printer.log)" >&2; exit 4; fi
cat <&"$pfd" >/dev/null &
sed -i "s/^ProductionTcpDruckerPort=.*/ProductionTcpDruckerPort=${printer##*:}/" "$ini"

# The demo orders stay current while the station runs: their time stamp in the order cache
# is renewed every minute (a real station's cache ages its orders as ever).
refresh_orders() {
  sqlite3 -bail "$cache" ".timeout 5000" \
    "UPDATE \"tb_TEVARIN\" SET \"Datum\" = '$(date '+%Y-%m-%dT%H:%M:%S')' WHERE \"KOMM\" = 'Demo';" </dev/null >/dev/null 2>&1 || true
}
refresh_orders
( s=""; trap 'kill $s 2>/dev/null; exit 0' TERM; while :; do sleep 60 & s=$!; wait $s; refresh_orders; done ) &
pids+=($!)
rm -rf "$fifo_dir"

echo "hub $hub"
echo "config $config"
echo "s19 $s19"
echo "operator Demo $password expert $expert"
echo "ready"

# Waits for the signal; a module or the hub that ends on its own ends the station too.
wait -n "${pids[@]}" || true
