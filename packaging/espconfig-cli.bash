# bash completion for espconfig-cli: commands, each command's options, port names,
# .esp files, the names set and get take, and the values of the options that have few.
_espconfig_cli()
{
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion -n = || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="ports scan read get download compare monitor freq save-eeprom enable disable clear-alarms set journal tune"
    local common="--port --baud --slave --timeout-scale --retries --lang --json --quiet --help --version"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case " $commands " in *" ${words[i]} "*) command=${words[i]}; break ;; esac
    done

    case $prev in
        --port)
            # The machine's serial devices and the built-in simulated drive; opening
            # them to see which answer is left to `espconfig-cli ports`.
            local ports
            ports=$(compgen -G '/dev/tty[A-Z]*' ; compgen -G '/dev/serial/by-id/*')
            COMPREPLY=($(compgen -W "$ports SIM" -- "$cur"))
            return ;;
        --baud)
            COMPREPLY=($(compgen -W "1200 2400 4800 9600 19200 38400 56000 57600 115200" -- "$cur"))
            return ;;
        --lang)
            COMPREPLY=($(compgen -W "zh en" -- "$cur"))
            return ;;
        -o)
            COMPREPLY=($(compgen -f -X '!*.esp' -- "$cur") $(compgen -d -- "$cur"))
            compopt -o filenames 2>/dev/null
            return ;;
        --csv)
            COMPREPLY=($(compgen -f -- "$cur"))
            compopt -o filenames 2>/dev/null
            return ;;
        --slave|--timeout-scale|--retries|--from|--to|--seconds|--period|--since|--rise|--overshoot|--speed|--step|--runs)
            return ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$common" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local own=""
    case $command in
        scan) own="--from --to" ;;
        read) own="-o" ;;
        download) own="--verify --save-eeprom --dry-run" ;;
        compare) own="--all --csv" ;;
        monitor) own="--seconds --period --csv" ;;
        freq) own="--from --to --points --mean --amplitude --csv" ;;
        set) own="--list" ;;
        journal) own="--since --all" ;;
        tune) own="--rise --overshoot --speed --step --runs --apply" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$own $common" -- "$cur"))
        return
    fi
    case $command in
        download|compare)
            COMPREPLY=($(compgen -f -X '!*.esp' -- "$cur") $(compgen -d -- "$cur"))
            compopt -o filenames 2>/dev/null ;;
        set|get)
            # The names set takes, from the program itself: no port is opened for it.
            local names
            names=$("${words[0]}" set --list 2>/dev/null | cut -f1)
            if [[ $command == set ]]; then
                COMPREPLY=($(compgen -W "$names" -S = -- "$cur"))
                compopt -o nospace 2>/dev/null
            else
                COMPREPLY=($(compgen -W "$names" -- "$cur"))
            fi ;;
    esac
}
complete -F _espconfig_cli espconfig-cli
