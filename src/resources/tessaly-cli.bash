# bash completion for tessaly-cli: commands, options, format keys, preset names
# (from "tessaly-cli formats --names") and files.

# "KEY<tab>PRESET" lines of the catalogue, as the completed program gives them.
_tessaly_cli_names()
{
    "$1" formats --all --names 2>/dev/null
}

_tessaly_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=${COMP_WORDS[0]}
    COMPREPLY=()

    # "--format=KEY" reaches us as "--format", "=", "KEY".
    if [[ $cur == = ]]; then
        cur=""
    elif [[ $prev == = && COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    local command="" format=VF_mp4 i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --format)
                if [[ ${COMP_WORDS[i + 1]} == = ]]; then
                    format=${COMP_WORDS[i + 2]}
                else
                    format=${COMP_WORDS[i + 1]}
                fi
                ;;
            -* | =) ;;
            *) [[ -z $command ]] && command=${COMP_WORDS[i]} ;;
        esac
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "convert formats merge probe --help --version" -- "$cur"))
        return 0
    fi

    local key name
    case $command:$prev in
        convert:--format)
            COMPREPLY=($(compgen -W "$(_tessaly_cli_names "$program" | cut -f1 | uniq)" -- "$cur"))
            return 0
            ;;
        convert:--preset)
            # Preset names hold spaces: each one is quoted as a single word.
            while IFS=$'\t' read -r key name; do
                [[ $key == "$format" && ${name,,} == "${cur,,}"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
            done < <(_tessaly_cli_names "$program")
            return 0
            ;;
        convert:--output | merge:--output)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur"))
            return 0
            ;;
        convert:--cookies)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return 0
            ;;
        convert:--overwrite | merge:--overwrite)
            COMPREPLY=($(compgen -W "prompt rename overwrite skip" -- "$cur"))
            return 0
            ;;
        convert:--rotate)
            COMPREPLY=($(compgen -W "90 180 270" -- "$cur"))
            return 0
            ;;
        convert:--jobs)
            COMPREPLY=($(compgen -W "auto 1 2 3 4" -- "$cur"))
            return 0
            ;;
        convert:--cut | convert:--volume | convert:--header | convert:--variant | convert:--audio | \
            convert:--record-for | merge:--name)
            return 0
            ;;
    esac

    local options=""
    case $command in
        convert)
            options="--format --preset --output --same-folder --cut --rotate --flip-h --flip-v --grayscale
                --negate --volume --no-copy --no-builtin-copy --allow-gaps --overwrite --jobs --dry-run --header --cookies --variant --audio --record-for --help"
            ;;
        merge) options="--output --same-folder --name --keep-order --allow-gaps --overwrite --help" ;;
        probe) options="--help" ;;
        formats)
            COMPREPLY=($(compgen -W "--all --names" -- "$cur"))
            return 0
            ;;
        *) return 0 ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        compopt -o filenames 2>/dev/null
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
    return 0
}

complete -F _tessaly_cli tessaly-cli
