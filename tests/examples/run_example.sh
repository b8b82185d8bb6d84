#!/bin/sh
# Runs one example of examples/ against the real server program it names:
#   run_example.sh <varimux> <example>
# Exits 77, which ctest counts as skipped, when that program is not installed.
set -eu

varimux=$1
example=$2
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples"/*.ini "$work"/
cd "$work"

need() {
    [ -x "$1" ] || command -v "$1" >/dev/null 2>&1 || { echo "skipped: $1 is not installed"; exit 77; }
}

fail() {
    echo "$example: $1"
    for file in out *.log; do
        [ -f "$file" ] && { echo "--- $file"; cat "$file"; }
    done
    exit 1
}

# entry <mark> <pattern>: a log entry with the mark whose text matches the basic regular
# expression; the one place this script knows the stamp "s.mmm: ".
entry() {
    printf '[0-9][0-9]*\\.[0-9][0-9][0-9]: %s %s' "$1" "$2"
}

# has <file> <pattern>: a whole line of the file matches the basic regular expression.
has() {
    grep -qx -- "$2" "$1" || fail "no line \"$2\" in $1"
}

lacks() {
    ! grep -qx -- "$2" "$1" || fail "a line \"$2\" in $1"
}

# The line numbers say which came first.
before() {
    first=$(grep -nx -- "$2" "$1" | head -n 1 | cut -d: -f1)
    second=$(grep -nx -- "$3" "$1" | sed -n 2p | cut -d: -f1)
    [ -n "$first" ] && [ -n "$second" ] && [ "$first" -lt "$second" ] ||
        fail "\"$2\" does not come before the second \"$3\""
}

case $example in
greetings)
    need sed
    # The client stays until sed has answered and quit after its third line.
    { printf 'hello\nping\nhow are you\nbye\n'; sleep 2; } | "$varimux" -t greetings.ini >out
    for line in 'hello to you too' 'pong' 'very well, thank you' 'goodbye'; do has out "$line"; done
    [ "$(wc -l <out)" -eq 4 ] || fail "not four lines"
    has greetings.log "$(entry '>' 'ping')"
    lacks greetings.log "$(entry '<' 'ping')"
    has greetings.log "$(entry '<' 'bonjour')"
    ;;
uci-engine)
    need /usr/games/stockfish
    # Under "go infinite" the engine would search until told to stop; the rewritten
    # search ends by itself, so a bestmove arrives while the client still waits. The
    # client waits for it rather than for a fixed time, so a slow machine passes too.
    mkfifo to_varimux
    "$varimux" -t uci-engine.ini <to_varimux >out &
    exec 3>to_varimux
    printf 'uci\nisready\nposition startpos moves e2e4\ngo infinite\n' >&3
    waited=0
    until grep -q '^bestmove ' out; do
        [ "$waited" -lt 600 ] || { exec 3>&-; wait; fail "no bestmove within 60 s"; }
        sleep 0.1
        waited=$((waited + 1))
    done
    printf 'quit\n' >&3
    exec 3>&-
    wait $! || fail "varimux failed"
    has out 'id name Varifish [0-9.]*'
    has out uciok
    has out 'bestmove [a-h][1-8][a-h][1-8].*'
    has uci-engine.log "$(entry '>' 'go infinite')"
    ;;
gtp-engine)
    need /usr/games/gnugo
    printf 'name\nversion\nboardsize 9\nclear_board\ngenmove black\nquit\n' |
        "$varimux" -t gtp-engine.ini >out
    has out '= GNU Go via Varimux'
    has out '= 3.8 (relayed by Varimux)'
    has out '= [A-T][1-9]'
    has gtp-engine.log "$(entry '>' 'version')"
    # The engine never saw the question, so it never answered it.
    lacks gtp-engine.log "$(entry '<' '= 3.8')"
    ;;
bc-log)
    need bc
    printf 'scale=5\n2*pi\n7*6\nquit\n' | "$varimux" -t bc-log.ini >out
    [ "$(cat out)" = "$(printf '6.28312\n42')" ] || fail "unexpected answers"
    has bc-log.log "$(entry '>' '2\*pi')"
    has bc-log.log "$(entry '<' '6.28312')"
    ;;
*)
    echo "no such example: $example"
    exit 2
    ;;
esac
echo "$example: passed"
