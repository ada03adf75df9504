#!/usr/bin/env python3
"""Fails on a lambda written inside a co_await expression: GCC 12 destroys such a lambda twice (see
src/common/Coroutines.h). Each co_await's full expression is parsed, with strings, characters and comments
skipped, and every lambda introducer in it is reported. Name the lambda, future or awaiter first.

  check_coroutines.py [FILE...]      every source file below src/, tests/ and bench/ when none is given
  check_coroutines.py --cases FILE   checks the forms listed in FILE (see scripts/check-coroutines.cases)
"""
import os
import re
import sys

TOKEN = re.compile(r"""
    (?P<space>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<number>\.?\d(?:'?[\w.]|[eEpP][+-])*)
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
  | (?P<name>[A-Za-z_]\w*)
  | (?P<punct>->|::|.)
""", re.VERBOSE | re.DOTALL)

OPENERS = {"(": ")", "[": "]", "{": "}"}
CLOSERS = {")", "]", "}"}
CONTROL = {"if", "for", "while", "switch", "catch"}
# Names after which "[" opens a lambda rather than a subscript.
KEYWORDS_BEFORE_LAMBDA = {"return", "co_return", "co_await", "co_yield", "throw", "case", "else", "do",
                          "and", "or", "not"}
# What may follow a lambda's captures.
AFTER_CAPTURES = {"(", "{", "<", "->", "mutable", "constexpr", "consteval", "noexcept", "requires", "static",
                  "["}


def tokens(text):
    """The code tokens of a source text as (kind, text, line); strings and characters are kept as one token
    so that nothing inside them counts."""
    line, result = 1, []
    for match in TOKEN.finditer(text):
        kind = match.lastgroup if match.lastgroup != "delim" else "raw"
        if kind not in ("space", "comment"):
            result.append((kind, match.group(), line))
        line += match.group().count("\n")
    return result


def partner(toks, i, step):
    """The index of the bracket that pairs with the one at i, looking forward (step 1) for a closing one
    or back (step -1) for an opening one; past the end (len(toks) or -1) when there is none."""
    inward, outward = (OPENERS, CLOSERS) if step > 0 else (CLOSERS, OPENERS)
    depth, j = 0, i
    while 0 <= j < len(toks):
        kind, t, _ = toks[j]
        if kind == "punct" and t in inward:
            depth += 1
        elif kind == "punct" and t in outward:
            depth -= 1
            if depth == 0:
                return j
        j += step
    return j


def expression_start(toks, at):
    """Back from the co_await at `at` to the first token of its full expression: after a ";", a block's
    braces, a control statement's head, or the opening bracket of an if/for/while/switch/catch."""
    i = at - 1
    while i >= 0:
        kind, t, _ = toks[i]
        if kind == "name" and t in ("else", "do"):
            return i + 1
        if kind != "punct":
            i -= 1
            continue
        if t == ";" or t == "{":
            return i + 1
        if t in ("(", "["):
            if t == "(" and i > 0 and toks[i - 1][1] in CONTROL:
                return i + 1
            i -= 1  # an enclosing call or subscript is part of the expression
            continue
        if t in CLOSERS:
            start = partner(toks, i, -1)
            ends_block = t == "}" and toks[i + 1][1] not in (",", ")", "]", ".", "(", "->", "[", ";")
            ends_control = t == ")" and start > 0 and toks[start - 1][1] in CONTROL
            if start < 0 or ends_block or ends_control:
                return i + 1
            i = start - 1
            continue
        i -= 1
    return 0


def expression_end(toks, start):
    """On from `start` to the end of the expression: a ";" outside brackets, or a bracket that closes one
    opened before it."""
    depth = 0
    for j in range(start, len(toks)):
        kind, t, _ = toks[j]
        if kind != "punct":
            continue
        if t in OPENERS:
            depth += 1
        elif t in CLOSERS:
            depth -= 1
            if depth < 0:
                return j
        elif t == ";" and depth == 0:
            return j
    return len(toks)


def opens_lambda(toks, i):
    """Whether the "[" at i introduces a lambda: it follows no operand (a name, a literal or a closing
    bracket would make it a subscript), is no attribute, and its captures are followed by template
    parameters, parameters, a body, a specifier or a return type."""
    before = toks[i - 1] if i > 0 else ("punct", ";", 0)
    after_bracket = toks[i + 1][1] if i + 1 < len(toks) else ""
    if after_bracket == "[" or before[1] == "[":
        return False  # an attribute, [[...]]
    if before[0] in ("number", "string", "raw", "char"):
        return False
    if before[0] == "name" and before[1] not in KEYWORDS_BEFORE_LAMBDA:
        return False
    if before[0] == "punct" and before[1] in (")", "]", "}"):
        return False
    close = partner(toks, i, 1)
    return close + 1 < len(toks) and toks[close + 1][1] in AFTER_CAPTURES


def lambdas_in_co_await(text):
    """The lines of every lambda written inside a co_await expression."""
    toks = tokens(text)
    found = set()
    for at, (kind, t, _) in enumerate(toks):
        if kind != "name" or t != "co_await":
            continue
        start = expression_start(toks, at)
        end = expression_end(toks, start)
        for i in range(start, end):
            if toks[i][1] == "[" and toks[i][0] == "punct" and opens_lambda(toks, i):
                found.add(toks[i][2])
    return sorted(found)


def check_files(paths):
    status = 0
    for path in paths:
        with open(path, encoding="utf-8") as source:
            text = source.read()
        for line in lambdas_in_co_await(text):
            print(f"{path}:{line}: a lambda inside a co_await expression is destroyed twice by GCC 12; name it first")
            status = 1
    return status


def check_cases(path):
    """Each case is a "catch:" or "pass:" line with a name, then the code up to the next case."""
    with open(path, encoding="utf-8") as source:
        text = source.read()
    cases = re.findall(r"^(catch|pass): ([^\n]*)\n(.*?)(?=^(?:catch|pass): |\Z)", text, re.MULTILINE | re.DOTALL)
    failures = 0
    for verdict, name, code in cases:
        caught = bool(lambdas_in_co_await(code))
        if caught != (verdict == "catch"):
            print(f"{path}: {verdict} case not met: {name}")
            failures += 1
    print(f"check-coroutines: {len(cases) - failures} of {len(cases)} cases met")
    return 1 if failures or not cases else 0


def main(args):
    if args[:1] == ["--cases"]:
        return check_cases(args[1])
    if not args:
        args = sorted(os.path.join(folder, name)
                      for top in ("src", "tests", "bench") for folder, _, names in os.walk(top)
                      for name in names if name.endswith((".cpp", ".h")))
    status = check_files(args)
    if status == 0:
        print("check-coroutines: no lambda inside a co_await expression")
    return status


if __name__ == "__main__":
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    sys.exit(main(sys.argv[1:]))
