#include "cli/completion_scripts.h"

namespace tarvex::cli {
namespace {

std::string Fill(std::string text, const std::string& program) {
  std::string fn = program;
  for (char& c : fn)
    if (c == '-' || c == '.') c = '_';
  for (size_t at; (at = text.find("@FN@")) != std::string::npos;) text.replace(at, 4, fn);
  for (size_t at; (at = text.find("@PROG@")) != std::string::npos;) text.replace(at, 6, program);
  return text;
}

}  // namespace

std::string BashCompletionScript(const std::string& program) {
  return Fill(R"(# bash completion for @PROG@                                 -*- shell-script -*-
# Load it with: source <(@PROG@ completion bash)

__@FN@_complete() {
    local line="${COMP_LINE:0:COMP_POINT}"
    local -a words
    read -r -a words <<< "$line"
    if [[ "$line" =~ [[:space:]]$ ]]; then words+=(""); fi
    local cur="${words[${#words[@]}-1]}"
    local out directive item
    out=$("${words[0]}" __complete "${words[@]:1}" 2>/dev/null) || return
    directive="${out##*:}"
    out="${out%:*}"
    local -a candidates=()
    while IFS= read -r item; do
        [[ -z "$item" ]] && continue
        candidates+=("${item%%$'\t'*}")
    done <<< "$out"
    # Bash splits "--flag=value" at "=", so it completes only the value.
    if [[ "$cur" == *=* && "$COMP_WORDBREAKS" == *=* ]]; then
        local prefix="${cur%%=*}="
        candidates=("${candidates[@]#"$prefix"}")
    fi
    COMPREPLY=("${candidates[@]}")
    if [[ ${#COMPREPLY[@]} -eq 0 && "$directive" == 4 ]]; then
        compopt +o default 2>/dev/null
    fi
}

complete -o default -F __@FN@_complete @PROG@
)", program);
}

std::string ZshCompletionScript(const std::string& program) {
  return Fill(R"(#compdef @PROG@
# Load it with: source <(@PROG@ completion zsh)

__@FN@_complete() {
    local -a lines completions
    local out directive l name desc
    out=$(${words[1]} __complete "${(@)words[2,CURRENT]}" 2>/dev/null) || return
    lines=("${(@f)out}")
    directive=${lines[-1]#:}
    lines=("${(@)lines[1,-2]}")
    for l in $lines; do
        name=${l%%$'\t'*}
        desc=""
        [[ $l == *$'\t'* ]] && desc=${l#*$'\t'}
        completions+=("${name//:/\\:}${desc:+:$desc}")
    done
    if (( ${#completions} )); then
        _describe 'completions' completions
    elif [[ $directive != 4 ]]; then
        _files
    fi
}

compdef __@FN@_complete @PROG@
)", program);
}

std::string FishCompletionScript(const std::string& program) {
  return Fill(R"(# fish completion for @PROG@
# Load it with: @PROG@ completion fish | source

function __@FN@_complete
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    $tokens[1] __complete $tokens[2..-1] "$current" 2>/dev/null | string match -v -r '^:[0-9]+$'
end

complete -c @PROG@ -f -a '(__@FN@_complete)'
)", program);
}

std::string PowerShellCompletionScript(const std::string& program) {
  return Fill(R"(# powershell completion for @PROG@
# Load it with: @PROG@ completion powershell | Out-String | Invoke-Expression

Register-ArgumentCompleter -CommandName '@PROG@' -Native -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)
    $line = $CommandAst.Extent.ToString()
    $length = $CursorPosition - $CommandAst.Extent.StartOffset
    if ($length -lt $line.Length) { $line = $line.Substring(0, $length) }
    $words = @($line -split '\s+' | Where-Object { $_ -ne '' })
    if ($WordToComplete -eq '') { $words += '""' }
    $program = $words[0]
    $rest = @()
    if ($words.Length -gt 1) { $rest = $words[1..($words.Length - 1)] }
    $out = & $program __complete @rest 2>$null
    foreach ($item in $out) {
        if ($item -match '^:[0-9]+$') { continue }
        $parts = $item -split "`t", 2
        $name = $parts[0]
        $desc = if ($parts.Length -gt 1 -and $parts[1] -ne '') { $parts[1] } else { $name }
        [System.Management.Automation.CompletionResult]::new($name, $name, 'ParameterValue', $desc)
    }
}
)", program);
}

}  // namespace tarvex::cli
