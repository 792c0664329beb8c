# bash completion for sonelle-tool. The commands come from `sonelle-tool --help`, the
# options of a command from `sonelle-tool COMMAND --help`, so the lists never go stale.

_sonelle_tool()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local tool=${COMP_WORDS[0]}
    if [[ $COMP_CWORD -eq 1 ]]; then
        local commands
        commands=$("$tool" --help 2>/dev/null | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p' | sort -u)
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    if [[ $cur == --* ]]; then
        local options
        options=$("$tool" "${COMP_WORDS[1]}" --help 2>/dev/null | sed -n 's/^  \(--[a-z-]*=\{0,1\}\).*/\1/p')
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
            compopt -o nospace
        fi
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames
}
complete -F _sonelle_tool sonelle-tool
