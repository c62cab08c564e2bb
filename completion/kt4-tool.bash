# bash completion for kt4-tool                                  -*- shell-script -*-
# Also for zsh: autoload -U compinit bashcompinit && compinit && bashcompinit, then
# source this file.
#
# One line a command: its name, then what follows it. ":KIND" is a positional argument,
# "OPTION=KIND" an option that takes a value, any other word an option alone. Kinds:
# data (*.ch), json (*.json), csv (*.csv), file (any file, for outputs), band (L V U),
# format (auto kt4 chirp), step (5.0,6.25 10.0,12.5), port (what `kt4-tool ports` lists), number (nothing to offer).
# tests/completion checks this table against each command's --help.
_kt4_tool_commands='
check :data -h --help -r --radio
decode :data -h --help -r --radio -c --compact
encode :json :file -h --help -r --radio
defaults :band :file -h --help -r --radio -p --hardware
hexdump :data -h --help -r --radio --raw
report :data -h --help -o=file --output=file -r --radio
radio-sim -h --help --image=data --band=band --save=file --path-file=file --link=file --silent --stop-after=number --stop-half --corrupt=number --corrupt-mask=number --drop-dsr-after=number --ptt-after=number --once -q --quiet
csv-export :data -h --help -o=file --output=file -s=file --settings=file --settings-section --crlf --format=format
csv-import :csv -h --help -s=csv --settings=csv -b=data --base=data --band=band -o=file --output=file --format=format --first-location=number --locations=number --skip --step=step
diff :data :data -h --help --json
write :data -h --help --port=port --no-wait --timeout=number -q --quiet --json --yes --repeat --verify --ignore-echo --dry-run -r --radio --backup=file --force-band
read :file -h --help --port=port --no-wait --timeout=number -q --quiet --json --base=data --band=band --radio
verify :data -h --help --port=port --no-wait --timeout=number -q --quiet --json
ports -h --help
'

# The words of COMMAND's line, one a line (nothing for an unknown command).
_kt4_tool_words() {
    local line rest
    while IFS= read -r line; do
        case $line in
        "$1 "*)
            rest=${line#"$1 "}
            while [ -n "$rest" ]; do
                printf '%s\n' "${rest%% *}"
                case $rest in
                *" "*) rest=${rest#* } ;;
                *) rest= ;;
                esac
            done
            return
            ;;
        "$1") return ;;
        esac
    done <<EOF
$_kt4_tool_commands
EOF
}

# What WORD is to COMMAND: "flag", the kind of the value it takes, or nothing.
_kt4_tool_kind() {
    local word
    while IFS= read -r word; do
        case $word in
        "$2") echo flag; return ;;
        "$2="*) echo "${word#*=}"; return ;;
        esac
    done <<EOF
$(_kt4_tool_words "$1")
EOF
}

# The kinds of COMMAND's positional arguments, in order; with N, the Nth alone.
_kt4_tool_positionals() {
    local word count=0
    while IFS= read -r word; do
        case $word in
        :*)
            count=$((count + 1))
            if [ -z "${2-}" ] || [ "$2" -eq "$count" ]; then echo "${word#:}"; fi
            ;;
        esac
    done <<EOF
$(_kt4_tool_words "$1")
EOF
}

# The devices `kt4-tool ports` lists: a stable name and the device it points at, or the
# device alone ("NAME -> DEVICE, state" or "DEVICE, state"). The tool asked is the one
# being completed when it was named by its path, else the one on PATH.
_kt4_tool_ports() {
    local tool=$1 line name
    case $tool in
    */*) [ -x "$tool" ] || tool=kt4-tool ;;
    *) tool=kt4-tool ;;
    esac
    "$tool" ports 2>/dev/null | while IFS= read -r line; do
        name=${line%%, *}
        case $name in
        *" -> "*) printf '%s\n%s\n' "${name%% -> *}" "${name#* -> }" ;;
        *) printf '%s\n' "$name" ;;
        esac
    done
}

# Files matching CUR whose names end as the pattern says (a grep -i pattern; every file
# when there is none), and directories to go down into.
_kt4_tool_files() {
    local cur=$1 ending=${2-} name
    # bash then quotes the names and marks directories; zsh's bashcompinit has no compopt
    # and takes the names as words.
    type compopt >/dev/null 2>&1 && compopt -o filenames 2>/dev/null
    while IFS= read -r name; do
        [ -n "$name" ] && COMPREPLY+=("$name")
    done <<EOF
$(if [ -n "$ending" ]; then
      { compgen -d -- "$cur"; compgen -f -- "$cur" | grep -i -e "$ending"; } | sort -u
  else
      compgen -f -- "$cur"
  fi)
EOF
}

# Offers what KIND takes, matching CUR.
_kt4_tool_offer() {
    local kind=$1 cur=$2 tool=$3 word
    case $kind in
    data) _kt4_tool_files "$cur" '\.ch$' ;;
    json) _kt4_tool_files "$cur" '\.json$' ;;
    csv) _kt4_tool_files "$cur" '\.csv$' ;;
    file) _kt4_tool_files "$cur" ;;
    band | format | step)
        local words='L V U'
        [ "$kind" = format ] && words='auto kt4 chirp'
        [ "$kind" = step ] && words='5.0,6.25 10.0,12.5'
        while IFS= read -r word; do
            [ -n "$word" ] && COMPREPLY+=("$word")
        done <<EOF
$(compgen -W "$words" -- "$cur")
EOF
        ;;
    port)
        while IFS= read -r word; do
            case $word in "$cur"*) [ -n "$word" ] && COMPREPLY+=("$word") ;; esac
        done <<EOF
$(_kt4_tool_ports "$tool")
EOF
        ;;
    esac
}

# Written for bash and for zsh's own options alike: no word splitting of variables and
# no array indices (zsh counts from 1), the words taken as positional parameters.
_kt4_tool() {
    COMPREPLY=()
    local cword=$COMP_CWORD cur word kind words positional=0 n=2
    set -- "${COMP_WORDS[@]}"
    local tool=$1 command=${2-}
    eval "cur=\${$((cword + 1))-}"
    if [ "$cword" -eq 1 ]; then
        case $cur in
        -*) words='-h --help --version' ;;
        *) words="help $(printf '%s\n' "$_kt4_tool_commands" | while read -r word _; do
               [ -n "$word" ] && printf '%s ' "$word"
           done)" ;;
        esac
        while IFS= read -r word; do
            [ -n "$word" ] && COMPREPLY+=("$word")
        done <<EOF
$(compgen -W "$words" -- "$cur")
EOF
        return 0
    fi
    # bash breaks "--option=value" at "=" (COMP_WORDBREAKS) into three words, zsh does
    # not: the words from the command's on joined again. Where bash broke the word under
    # the cursor, it replaces only the value; where zsh did not, the whole word.
    shift 2
    local joined=() split=0 i=2
    while [ $# -gt 0 ] && [ "$i" -le "$cword" ]; do
        word=$1
        shift
        if [ "$i" -lt "$cword" ] && [ "${1-}" = "=" ] && case $word in --?*) true ;; *) false ;; esac; then
            word="$word="
            shift
            i=$((i + 1))
            if [ "$i" -lt "$cword" ] && [ $# -gt 0 ]; then
                word="$word$1"
                shift
                i=$((i + 1))
            fi
            [ "$i" -eq "$cword" ] && split=1
        fi
        joined+=("$word")
        i=$((i + 1))
    done
    set -- "${joined[@]}"
    cword=$((${#joined[@]} + 1))
    i=$#
    eval "cur=\${$i}"
    # The words between the command and this one: options, the values they take and
    # positional arguments.
    while [ "$n" -lt "$cword" ]; do
        word=$1
        shift
        n=$((n + 1))
        case $word in
        --*=*) ;;
        -?*)
            kind=$(_kt4_tool_kind "$command" "$word")
            if [ -n "$kind" ] && [ "$kind" != flag ]; then
                if [ "$n" -eq "$cword" ]; then
                    _kt4_tool_offer "$kind" "$cur" "$tool"
                    return 0
                fi
                [ $# -gt 0 ] && shift
                n=$((n + 1))
            fi
            ;;
        *) positional=$((positional + 1)) ;;
        esac
    done
    case $cur in
    --*=*)
        kind=$(_kt4_tool_kind "$command" "${cur%%=*}")
        # zsh's compgen -f lists the files that match its own PREFIX, the whole word:
        # for the value alone until this function returns.
        [ "$split" -eq 0 ] && [ -n "${ZSH_VERSION-}" ] && local PREFIX=${cur#*=} IPREFIX= SUFFIX= ISUFFIX=
        [ -n "$kind" ] && [ "$kind" != flag ] && _kt4_tool_offer "$kind" "${cur#*=}" "$tool"
        if [ "$split" -eq 0 ]; then
            local offered=("${COMPREPLY[@]}")
            COMPREPLY=()
            for word in "${offered[@]}"; do COMPREPLY+=("${cur%%=*}=$word"); done
        fi
        ;;
    -*)
        while IFS= read -r word; do
            case $word in
            :*) ;;
            "$cur"*) COMPREPLY+=("${word%%=*}") ;;
            esac
        done <<EOF
$(_kt4_tool_words "$command")
EOF
        ;;
    *)
        kind=$(_kt4_tool_positionals "$command" $((positional + 1)))
        [ -n "$kind" ] && _kt4_tool_offer "$kind" "$cur" "$tool"
        ;;
    esac
    return 0
}

complete -F _kt4_tool kt4-tool
