#!/usr/bin/env bash
# Boss dungeons against the demo server the client runs for itself (seeded draws).
#   boss_dungeon.sh CLIENT SERVER fight SCRIPT
#     SCRIPT fights the class boss of TURMA6A; afterwards the server's boss health must have
#     fallen by exactly the damage the client reports sending (its log line), and by some.
#   boss_dungeon.sh CLIENT SERVER reopen WAITING_SCRIPT OPEN_SCRIPT
#     The boss fell on Wednesday 2026-12-23 at 15:00. WAITING_SCRIPT runs on Sunday the 27th
#     (the countdown shows), OPEN_SCRIPT on Monday the 28th after 15:00 (it reopens the dungeon);
#     afterwards the server holds the boss alive again, one level higher.
set -u
client="$1" server="$2" mode="$3"
data="$(mktemp -d)"
root="$data"
trap 'rm -rf "$root"' EXIT
"$server" seed --demo --db "$data/server.db" >/dev/null || exit 1
boss() {  # the boss health and level of TURMA6A
  python3 - "$data/server.db" <<'PY'
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute(
    "SELECT boss_hp, boss_level FROM classes WHERE code = 'TURMA6A'").fetchone()
print(row[0], row[1])
PY
}
read -r hp_before level_before < <(boss)

case "$mode" in
  fight)
    "$client" --headless --data "$data" --seed 17 --script "$4" 2>&1 | tee "$data/client.log"
    [[ ${PIPESTATUS[0]} -eq 0 ]] || exit 1
    damage="$(sed -n 's/.*Chefe da Turma [0-9]*: \([0-9]*\) de dano enviado.*/\1/p' \
      "$data/client.log" | tail -1)"
    read -r hp_after _ < <(boss)
    if [[ -n "$damage" && "$damage" -gt 0 && $((hp_before - hp_after)) -eq "$damage" ]]; then
      echo "boss health on the server: $hp_before - $damage = $hp_after"
    else
      echo "FAIL: boss health on the server went from $hp_before to $hp_after;" \
        "the client sent a damage of '${damage}'"
      exit 1
    fi
    ;;
  reopen)
    python3 - "$data/server.db" <<'PY' || exit 1
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE classes SET boss_hp = 0, boss_time = '2026-12-23 15:00:00' "
           "WHERE code = 'TURMA6A'")
db.commit()
PY
    "$client" --headless --data "$data" --clock "2026-12-27 16:00:00" --script "$4" || exit 1
    read -r hp_sunday _ < <(boss)
    # Monday on a fresh device with the same server: the sign-in is the same as on Sunday.
    mkdir "$data/monday"
    python3 -c 'import sqlite3, sys; sqlite3.connect(sys.argv[1]).backup(sqlite3.connect(sys.argv[2]))' \
      "$data/server.db" "$data/monday/server.db" || exit 1
    data="$data/monday"
    "$client" --headless --data "$data" --clock "2026-12-28 15:00:30" --script "$5" || exit 1
    read -r hp_after level_after < <(boss)
    if [[ "$hp_sunday" -eq 0 && "$hp_after" -eq 300000 && "$level_after" -eq $((level_before + 1)) ]]
    then
      echo "boss reopened on Monday: health $hp_after, level $level_before -> $level_after"
    else
      echo "FAIL: boss on Sunday $hp_sunday, after Monday health $hp_after level $level_after" \
        "(level before $level_before)"
      exit 1
    fi
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
