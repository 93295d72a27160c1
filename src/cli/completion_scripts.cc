/*
 * Builds the completion scripts for bash, zsh, fish and PowerShell from fixed templates in which
 * Fill puts the program's name. The scripts hold no knowledge of commands or flags: they pass the
 * words up to the cursor to the program's hidden __complete command and turn its answer, candidate
 * lines followed by ":" and a directive, into what their shell expects. A change to that answer's
 * format therefore has to be made in all four templates.
 */
#include "cli/completion_scripts.h"

namespace tarvex::cli {
namespace {

// Puts the program's name into a template. Shell function names get a form with "-" and "." turned
// into "_": "my-tool" gives __my_tool_complete. Other characters are kept and nothing is quoted,
// so the name must be a plain word.
std::string Fill(std::string text, const std::string& program) {
  std::string fn = program;
  for (char& c : fn)
    if (c == '-' || c == '.') c = '_';
  // 4 and 6 below are the lengths of the two markers. Each search starts again from the beginning,
  // so the name must not contain a marker itself, or the loop would keep finding it.
  for (size_t at; (at = text.find("@FN@")) != std::string::npos;) text.replace(at, 4, fn);
  for (size_t at; (at = text.find("@PROG@")) != std::string::npos;) text.replace(at, 6, program);
  return text;
}

}  // namespace

// For "tool manifest render -o j" the program answers "json" and ":4". The script takes the
// directive after the last colon and the candidates before it, so the directive must come last.
// read drops a trailing blank, hence the empty word added for a cursor after one. For "--output=y"
// the answer "--output=yaml" is cut to "yaml", since bash replaces only the part after "=".
std::string BashCompletionScript(const std::string& program) {
  return Fill(R"(# bash completion for @PROG@                                 -*- shell-script -*-
# Load it with: source <(@PROG@ completion bash)

__@FN@_complete() {
    local line="${COMP_LINE:0:COMP_POINT}"
    local -a words
    read -r -a words <<< "$line"
    if [[ "$line" =~ [[:space:]]$ ]]; then words+=(""); fi
    local cur="${words[${#words[@]}-1]}"
    local out directive item prog="${words[0]}"
    # The program as typed: a leading ~/ is the shell's to expand, and the
    # only expansion made, so that nothing else on the line is run.
    [[ "$prog" == "~/"* ]] && prog="$HOME/${prog#"~/"}"
    # Never a question: the request reads nothing from the terminal.
    out=$("$prog" __complete "${words[@]:1}" 2>/dev/null </dev/null) || return
    directive="${out##*:}"
    out="${out%:*}"
    [[ "$directive" =~ ^[0-9]+$ ]] || directive=0
    # 1: the request failed; nothing is offered, not even file names.
    if (( directive & 1 )); then
        compopt +o default 2>/dev/null
        return
    fi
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
    # 2: no blank after the word; 4: no file names in place of candidates.
    if (( directive & 2 )); then
        compopt -o nospace 2>/dev/null
    fi
    if [[ ${#COMPREPLY[@]} -eq 0 ]] && (( directive & 4 )); then
        compopt +o default 2>/dev/null
    fi
}

complete -o default -F __@FN@_complete @PROG@
)",
              program);
}

// The quoted (@) slice of words keeps an empty last word, which tells the program that a new word
// begins. _describe splits an entry at its first bare colon, so colons within a name are escaped:
// name a:b with description x becomes a\:b:x.
std::string ZshCompletionScript(const std::string& program) {
  return Fill(R"(#compdef @PROG@
# Load it with: source <(@PROG@ completion zsh)

__@FN@_complete() {
    local -a lines completions
    local out directive l name desc prog=${words[1]}
    # The program as typed: a leading ~/ is the shell's to expand, and the
    # only expansion made, so that nothing else on the line is run.
    [[ $prog == '~/'* ]] && prog=$HOME/${prog#'~/'}
    out=$($prog __complete "${(@)words[2,CURRENT]}" 2>/dev/null </dev/null) || return
    lines=("${(@f)out}")
    directive=${lines[-1]#:}
    [[ $directive == <-> ]] || directive=0
    lines=("${(@)lines[1,-2]}")
    # 1: the request failed; nothing is offered, not even file names.
    (( directive & 1 )) && return
    for l in $lines; do
        name=${l%%$'\t'*}
        desc=""
        [[ $l == *$'\t'* ]] && desc=${l#*$'\t'}
        completions+=("${name//:/\\:}${desc:+:$desc}")
    done
    if (( ${#completions} )); then
        _describe 'completions' completions
    elif (( ! (directive & 4) )); then
        _files
    fi
}

compdef __@FN@_complete @PROG@

# Installed as the file _@PROG@ on $fpath, this body runs as the completion
# function on the first attempt: complete that attempt too.
if [[ "${funcstack[1]}" == "_@PROG@" ]]; then
    __@FN@_complete "$@"
fi
)",
              program);
}

// The function runs as the condition of the last complete line, and its status decides: 0 uses the
// candidates it left in the global variable, 1 makes fish fall back to file names. The variable
// must be global because -a reads it after the function has returned. For a failed request it is
// emptied and 0 returned, so nothing at all is offered.
std::string FishCompletionScript(const std::string& program) {
  // The delimiter "fish" is needed because the script contains )" in its math calls, which would
  // end a plain raw string early.
  return Fill(R"fish(# fish completion for @PROG@
# Load it with: @PROG@ completion fish | source

# Asks the program for the candidates; fails when there are none and file
# names may be offered instead, so that fish falls back to them.
function __@FN@_prepare_completions
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    # The program as typed: a leading ~/ is the shell's to expand, and the
    # only expansion made, so that nothing else on the line is run.
    set -l prog $tokens[1]
    string match -q -- '~/*' $prog; and set prog $HOME/(string sub -s 3 -- $prog)
    set -g __@FN@_comp_results ($prog __complete $tokens[2..-1] "$current" 2>/dev/null </dev/null)
    if test (count $__@FN@_comp_results) -eq 0
        return 1
    end
    set -l directive (string replace -r '^:' '' -- $__@FN@_comp_results[-1])
    set -e __@FN@_comp_results[-1]
    string match -qr '^[0-9]+$' -- $directive; or set directive 0
    # 1: the request failed; nothing is offered, not even file names.
    if test (math "bitand($directive, 1)") -ne 0
        set -g __@FN@_comp_results
        return 0
    end
    # 4: no file names in place of candidates.
    if test (count $__@FN@_comp_results) -eq 0; and test (math "bitand($directive, 4)") -eq 0
        return 1
    end
    return 0
end

complete -c @PROG@ -e
complete -c @PROG@ -n '__@FN@_prepare_completions' -f -a '$__@FN@_comp_results'
)fish",
              program);
}

// Cuts the line at the cursor, so words after it are not sent. The directive line is skipped and
// not acted on. Splitting into at most two parts keeps later tabs in the description, and a
// candidate without one repeats its name there, as CompletionResult does not accept an empty
// tooltip.
std::string PowerShellCompletionScript(const std::string& program) {
  return Fill(R"(# powershell completion for @PROG@
# Load it with: @PROG@ completion powershell | Out-String | Invoke-Expression

Register-ArgumentCompleter -CommandName '@PROG@' -Native -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)
    $line = $CommandAst.Extent.ToString()
    $length = $CursorPosition - $CommandAst.Extent.StartOffset
    if ($length -lt $line.Length) { $line = $line.Substring(0, $length) }
    $words = @($line -split '\s+' | Where-Object { $_ -ne '' })
    # A cursor after a blank completes a new, empty word. PowerShell before
    # 7.3 (or in legacy argument passing) drops an empty argument to a native
    # program, so there it is written as "" on the command line instead.
    if ($WordToComplete -eq '') {
        if ($PSVersionTable.PSVersion -lt [version]'7.3.0' -or $PSNativeCommandArgumentPassing -eq 'Legacy') {
            $words += '""'
        } else {
            $words += ''
        }
    }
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
)",
              program);
}

}  // namespace tarvex::cli
