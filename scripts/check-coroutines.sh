#!/usr/bin/env bash
# Fails on a lambda made inside a co_await expression: GCC 12 destroys such a lambda twice (see
# src/common/Coroutines.h). The statement around every co_await is read with comments and literals
# blanked out; a lambda introducer anywhere in it is reported. Name the lambda, future or awaiter first.
#   scripts/check-coroutines.sh [FILE...]   (every source file below src/ when none is given)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
[ $# -gt 0 ] || set -- $(find src -name '*.cpp' -o -name '*.h' | sort)

perl -e '
my $status = 0;
for my $file (@ARGV) {
    open(my $in, "<", $file) or die "$file: $!";
    local $/;
    my $text = <$in>;
    close $in;
    # Blank comments and literals, keeping every newline so that offsets give line numbers.
    $text =~ s{//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])*\x27}{
        (my $blank = $&) =~ s/[^\n]/ /g; $blank }gse;
    while ($text =~ /\bco_await\b/g) {
        my $at = $-[0];
        my ($from, $to) = (statement_start($text, $at), statement_end($text, $+[0]));
        my $statement = substr($text, $from, $to - $from);
        # A lambda introducer: "[captures]" not after a name, a closing bracket or parenthesis (those are
        # subscripts), then a parameter list, a body, "mutable" or a return type.
        next unless $statement =~ /(?:^|[^\w\s\)\]>])\s*\[[^\[\]]*\]\s*(?:\(|\{|mutable\b|->)/
            || $statement =~ /\b(?:co_await|co_return|return)\s*\[[^\[\]]*\]\s*(?:\(|\{|mutable\b|->)/;
        my $line = 1 + (substr($text, 0, $at) =~ tr/\n//);
        print "$file:$line: a lambda inside a co_await expression is destroyed twice by GCC 12; name it first\n";
        $status = 1;
    }
}
exit $status;

# Back to the start of the statement: a ";" or an opening brace at the outermost level, or a closing brace
# that ends a block (one followed by something else than a comma, a parenthesis or a dot).
sub statement_start {
    my ($text, $at) = @_;
    my ($depth, $after) = (0, "");
    for (my $i = $at - 1; $i >= 0; --$i) {
        my $c = substr($text, $i, 1);
        if ($c =~ /[\)\]]/) { ++$depth }
        elsif ($c eq "}") {
            return $i + 1 if $depth == 0 && $after !~ /^[,\)\.\]]/;
            ++$depth;
        }
        elsif ($c =~ /[\(\[\{]/) {
            return $i + 1 if $depth == 0 && $c eq "{";
            --$depth if $depth > 0;
        }
        elsif ($c eq ";" && $depth == 0) { return $i + 1 }
        $after = $c if $c =~ /\S/;
    }
    return 0;
}

# On to the end of the statement: a ";" at the outermost level or a bracket that closes an enclosing one.
sub statement_end {
    my ($text, $at) = @_;
    my $depth = 0;
    for (my $i = $at; $i < length($text); ++$i) {
        my $c = substr($text, $i, 1);
        if ($c =~ /[\(\[\{]/) { ++$depth }
        elsif ($c =~ /[\)\]\}]/) { return $i if $depth == 0; --$depth }
        elsif ($c eq ";" && $depth == 0) { return $i }
    }
    return length($text);
}
' "$@" && echo "check-coroutines: no lambda inside a co_await expression"
