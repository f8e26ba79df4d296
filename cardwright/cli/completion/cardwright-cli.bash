# Bash completion for cardwright-cli: commands, their options and operands, and file names where a
# command or an option takes a file. Installed as share/bash-completion/completions/cardwright-cli;
# to try it from a build tree: source cardwright/cli/completion/cardwright-cli.bash
#
# The command list comes from "cardwright-cli --help", so every command the program has completes. The
# commands known here also complete their operand words and know which options take a file, which a
# value; for others the options are read from "cardwright-cli <command> --help" and operands are files.

# Options every command takes (see "cardwright-cli --help").
_cardwright_cli_global_options="--quiet --monitor --help"

# Options that take a value and how to complete it: a file pattern ("*" any file), or "-" for none.
_cardwright_cli_value_option()
{
    case "$1 $2" in
        *" --json"|*" --yes"|*" --ram"|*" --quiet"|*" --help") return 1 ;;
        *" --monitor") echo "*" ;;
        "upload --out") echo "*.@(nrc|json)" ;;
        "upload --csv") echo "*.csv" ;;
        *" --port"|*" --pin"|*" --group"|*" --record") echo "-" ;;
        "dataset --"*) echo "-" ;;
        *) return 1 ;;
    esac
}

# The options of a command (without the global ones).
_cardwright_cli_options()
{
    case "$1" in
        format) echo "--pin --yes" ;;
        upload) echo "--out --csv --no-keep" ;;
        import|ports|doctor) echo "--json" ;;
        status) echo "--port --json" ;;
        transactions) echo "--group --json" ;;
        stats-show) echo "--record --json" ;;
        log-csv|stats-json) echo "" ;;
        download) echo "--port --ram" ;;
        dataset) echo "--json --move-channel --pulses --cct-multiplier --cct-decimals --mdb-country --mdb-scaling --mdb-decimals" ;;
        *) "$2" "$1" --help 2>/dev/null | grep -o -- '--[a-z][a-z0-9-]*' | sort -u |
               grep -v -x -e --quiet -e --monitor -e --help | tr '\n' ' ' ;;
    esac
}

# What the operand at position $2 (1 the first) of command $1 is: "words:a b c" or a file pattern.
_cardwright_cli_operand()
{
    case "$1 $2" in
        "format 1") echo "words:log packet-log hostless init stats" ;;
        "upload 1") echo "words:log stats" ;;
        "dataset 1") echo "words:show" ;;
        "dataset 2") echo "*.@(bv1|rbz)" ;;
        "import 1"|"log-csv 1"|"transactions 1") echo "*.@(nrc|rec)" ;;
        "log-csv 2") echo "*.csv" ;;
        "stats-json 1"|"stats-show 1") echo "*.@(nrc|rec)" ;;
        "stats-json 2") echo "*.json" ;;
        "ports "*|"status "*|"doctor "*|"format "*|"upload "*|"dataset "*|"import "*|"transactions "*|"stats-show "*|"log-csv "*|"stats-json "*)
            echo "none" ;;
        *) echo "*" ;;
    esac
}

# File names matching a pattern, and folders to go into.
_cardwright_cli_files()
{
    local cur=$1 pattern=$2 f
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    shopt -s extglob
    COMPREPLY=()
    for f in $(compgen -f -- "$cur"); do
        if [[ -d $f ]]; then
            COMPREPLY+=("$f")
        elif [[ $pattern == "*" || ${f##*/} == $pattern ]]; then
            COMPREPLY+=("$f")
        fi
    done
}

_cardwright_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local program=${COMP_WORDS[0]}
    COMPREPLY=()

    # The command is the first word that is not a global option (or the value of --monitor).
    local i command="" at=0 word prev
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == --monitor ]]; then
            ((i++))
        elif [[ $word != -* ]]; then
            command=$word
            at=$i
            break
        fi
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version $_cardwright_cli_global_options" -- "$cur"))
        elif [[ ${COMP_WORDS[COMP_CWORD-1]} == --monitor ]]; then
            _cardwright_cli_files "$cur" "*"
        else
            local commands
            commands=$("$program" --help 2>/dev/null | sed -n '/^commands:/,/^$/s/^  \([a-z][a-z0-9-]*\).*/\1/p')
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return 0
    fi

    prev=${COMP_WORDS[COMP_CWORD-1]}
    if [[ $prev == --* ]]; then
        local value
        if value=$(_cardwright_cli_value_option "$command" "$prev"); then
            [[ $value != - ]] && _cardwright_cli_files "$cur" "$value"
            return 0
        fi
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_cardwright_cli_options "$command" "$program") $_cardwright_cli_global_options" -- "$cur"))
        return 0
    fi

    # Count the operands before this word; values of options are not operands.
    local operand=1
    for ((i = at + 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == --* ]]; then
            _cardwright_cli_value_option "$command" "$word" >/dev/null && ((i++))
        else
            ((operand++))
        fi
    done
    local what
    what=$(_cardwright_cli_operand "$command" "$operand")
    case $what in
        words:*) COMPREPLY=($(compgen -W "${what#words:}" -- "$cur")) ;;
        none) ;;
        *) _cardwright_cli_files "$cur" "$what" ;;
    esac
    return 0
}

complete -F _cardwright_cli cardwright-cli
