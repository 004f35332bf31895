#!/usr/bin/env python3
"""Sorts a target's source files into unity batches whose files cannot
clash when compiled as one unit.

    unity_groups.py BATCH_SIZE OUTPUT FILE...

Each file is read for the names it declares at namespace scope (in unnamed
namespaces above all: helpers, fixtures, constants, aliases, using
declarations, macros) and the namespaces it pulls in with `using namespace`.
What a file defines for the rest of the program (a member defined out of
its class, a function of a named namespace with external linkage) is one
entity in every unit and declares no name of its own.
Two files share a batch only when neither declares a name the other declares
differently, and a file declaring names shares it with no file that uses
those names (one file's local helper would otherwise hide, for the next file
in the unit, what that file means by the name). A file with a `using
namespace` at namespace scope (other than a literals namespace) comes last
in its batch, one such file a batch, so that nothing follows it; a file
whose macros stay defined at its end, or whose braces do not balance, is
compiled on its own.

OUTPUT is a CMake file setting, for each file, the source property
UNITY_GROUP (or SKIP_UNITY_BUILD_INCLUSION for a file on its own), and the
variable QV_UNITY_ORDER to the files in the order the batches include them.
"""

import os
import re
import sys

KEYWORDS = set("""
alignas alignof and asm auto bool break case catch char char8_t char16_t char32_t class
co_await co_return co_yield concept const consteval constexpr constinit const_cast continue
decltype default delete do double dynamic_cast else enum explicit export extern false final
float for friend goto if inline int long mutable namespace new noexcept not nullptr operator
or override private protected public register reinterpret_cast requires return short signed
sizeof static static_assert static_cast struct switch template this thread_local throw true try
typedef typeid typename union unsigned using virtual void volatile wchar_t while
""".split())

# GoogleTest's macros that define names unique in the executable already.
TEST_MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "TYPED_TEST_SUITE",
               "TYPED_TEST_SUITE_P", "REGISTER_TYPED_TEST_SUITE_P", "INSTANTIATE_TEST_SUITE_P",
               "INSTANTIATE_TYPED_TEST_SUITE_P", "GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST"}

TOKEN = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<string>"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<number>\d[\w.']*)
  | (?P<scope>::)
  | (?P<punct>\S)
""", re.VERBOSE | re.DOTALL)


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HEADER_WORDS = {}


def header_words(path, seen):
    """The identifiers of the project's header PATH and of the project's
    headers it includes, each header once per SEEN."""
    if path in seen:
        return set()
    seen.add(path)
    if path not in HEADER_WORDS:
        try:
            text = open(path, encoding="utf-8", errors="replace").read()
        except OSError:
            text = ""
        HEADER_WORDS[path] = (set(re.findall(r"[A-Za-z_]\w*", text)), project_includes(text, path))
    words, includes = HEADER_WORDS[path]
    result = set(words)
    for include in includes:
        result |= header_words(include, seen)
    return result


def project_includes(text, path):
    found = []
    for name in re.findall(r'^\s*#\s*include\s*"([^"]+)"', text, re.MULTILINE):
        for base in (os.path.dirname(path), ROOT):
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(candidate):
                found.append(candidate)
                break
    return found


class Scan:
    def __init__(self, path):
        self.path = path
        self.declared = {}  # name -> signature (same signature: no clash)
        self.used = set()   # every identifier the file mentions
        self.leaky = False  # a using-directive at namespace scope
        self.alone = False  # macros left defined, or unbalanced braces
        self.external = False  # the declaration being read is in named namespaces only
        text = open(path, encoding="utf-8", errors="replace").read()
        code_lines = []
        defined = set()
        for line in text.splitlines():
            stripped = line.strip()
            match = re.match(r"#\s*define\s+([A-Za-z_]\w*)", stripped)
            if match:
                defined.add(match.group(1))
            match = re.match(r"#\s*undef\s+([A-Za-z_]\w*)", stripped)
            if match:
                defined.discard(match.group(1))
            code_lines.append("" if stripped.startswith("#") else line)
        if defined:
            self.alone = True
        self.tokens = []
        for match in TOKEN.finditer("\n".join(code_lines)):
            kind = match.lastgroup
            if kind == "comment":
                continue
            if kind in ("raw", "string"):
                self.tokens.append(("string", '""'))
            elif kind == "delim":
                self.tokens.append(("string", '""'))
            else:
                self.tokens.append((kind, match.group(0)))
        for kind, value in self.tokens:
            if kind == "ident":
                self.used.add(value)
        # What the project's headers that the file includes mention counts as
        # used by it: a header included first by a later file of the batch
        # is read after this file's own names.
        seen = set()
        for include in project_includes(text, os.path.abspath(path)):
            self.used |= header_words(include, seen)
        try:
            self.walk()
        except IndexError:
            self.alone = True

    def declare(self, name, signature):
        if name in KEYWORDS or name == "_":
            return
        previous = self.declared.get(name)
        if previous is not None and previous != signature:
            signature = "def:" + self.path
        self.declared[name] = signature

    def walk(self):
        tokens = self.tokens
        # The stack of braces: "ns" for a namespace (or extern "C") body,
        # "class", "enum", or "other" (function bodies, initializers).
        stack = []
        parens = 0
        angle_context = 0
        statement = []  # tokens of the namespace-scope declaration so far
        i = 0
        at_namespace = lambda: all(kind in ("ns", "anon") for kind in stack)
        while i < len(tokens):
            kind, value = tokens[i]
            if not at_namespace():
                if value == "{":
                    stack.append("other")
                elif value == "}":
                    closing = stack.pop()
                    if closing == "enum_plain" and at_namespace():
                        pass
                elif stack and stack[-1] == "enum_plain" and kind == "ident" and len(stack) >= 1 \
                        and all(k in ("ns", "anon") for k in stack[:-1]):
                    following = tokens[i + 1][1] if i + 1 < len(tokens) else ""
                    previous = tokens[i - 1][1]
                    if previous in ("{", ",") and following in (",", "=", "}"):
                        self.declare(value, "def:" + self.path)
                i += 1
                continue
            if value == "(":
                parens += 1
            elif value == ")":
                parens -= 1
            if parens > 0 and value != "(":
                statement.append(value)
                i += 1
                continue
            if value == "{":
                self.external = bool(stack) and "anon" not in stack
                words = [w for w in statement if w not in ("inline",)]
                if words[:1] == ["namespace"]:
                    stack.append("anon" if len(words) == 1 else "ns")
                elif words[:1] == ["extern"] and len(words) == 2 and words[1] == '""':
                    stack.append("ns")
                elif "enum" in words and "class" not in words and "struct" not in words and \
                        "(" not in words and "=" not in words:
                    self.declare_statement(statement)
                    stack.append("enum_plain")
                elif any(w in ("class", "struct", "union", "enum") for w in words) and \
                        "(" not in words and "=" not in words:
                    self.declare_statement(statement)
                    stack.append("class")
                else:
                    self.declare_statement(statement)
                    stack.append("other")
                statement = []
            elif value == "}":
                stack.pop()
                statement = []
            elif value == ";":
                self.external = bool(stack) and "anon" not in stack
                self.declare_statement(statement)
                statement = []
            else:
                statement.append(value)
            i += 1
        if stack or parens:
            self.alone = True

    def declare_statement(self, words):
        """Declares the names of one namespace-scope declaration."""
        if not words:
            return
        text = " ".join(words)
        if words[0] == "using":
            if len(words) > 1 and words[1] == "namespace":
                target = "".join(words[2:])
                if not target.endswith("_literals"):
                    self.leaky = True
                return
            if "=" in words:
                self.declare(words[1], "alias " + text)
            else:
                self.declare(words[-1], "using " + text)
            return
        if words[0] == "namespace" and "=" in words:
            self.declare(words[1], "alias " + text)
            return
        if words[0] in ("template",):
            depth = 0
            for index, word in enumerate(words):
                if word == "<":
                    depth += 1
                elif word == ">":
                    depth -= 1
                    if depth == 0:
                        return self.declare_statement(words[index + 1:])
            return
        if words[0] == "static_assert" or words[0] == "friend":
            return
        first = words[0]
        if re.fullmatch(r"[A-Z][A-Z0-9_]*", first) and len(words) > 1 and words[1] == "(":
            # A macro at namespace scope: GoogleTest's test macros define
            # names unique in the executable; any other (Q_DECLARE_METATYPE,
            # MATCHER, ...) counts as declaring what its arguments name.
            if first not in TEST_MACROS:
                self.declare(first + "(" + "".join(words[2:]), "def:" + self.path)
            return
        for keyword in ("class", "struct", "union", "enum"):
            if keyword in words:
                index = words.index(keyword)
                rest = [w for w in words[index + 1:] if w not in ("class", "struct", "final")]
                names = [w for w in rest if re.fullmatch(r"[A-Za-z_]\w*", w)]
                if names:
                    if len(words) - index <= 2 and "(" not in words:
                        # A forward declaration: the same everywhere.
                        self.declare(names[0], "forward " + names[0])
                    else:
                        self.declare(names[0], "def:" + self.path)
                return
        # A function or variable: the identifier before the first "(", "=",
        # "{", "[" or the end, skipping template arguments.
        depth = 0
        name = None
        index_of_name = 0
        for index, word in enumerate(words):
            if word == "<":
                depth += 1
            elif word == ">":
                depth = max(0, depth - 1)
            elif depth == 0 and word in ("(", "=", "[", "{", ":"):
                break
            elif depth == 0 and re.fullmatch(r"[A-Za-z_]\w*", word) and word not in KEYWORDS:
                if word == "operator":
                    name = None
                    break
                name = word
                index_of_name = index
        if name is not None:
            if index_of_name > 0 and words[index_of_name - 1] == "::":
                return  # a member or a namespace's function defined here
            linkage_words = {"static", "constexpr", "const", "inline", "thread_local"}
            if self.external and not linkage_words.intersection(words[:index_of_name]):
                return  # one entity of the program, whichever unit holds it
            extern = words[0] == "extern"
            self.declare(name, ("extern " + text) if extern else "def:" + self.path)


def clashes(a, b):
    for name, signature in a.declared.items():
        other = b.declared.get(name)
        if other is not None and other != signature:
            return True
        if other is None and signature.startswith("def:") and name in b.used:
            return True
    for name, signature in b.declared.items():
        if name not in a.declared and signature.startswith("def:") and name in a.used:
            return True
    return False


def main():
    size = int(sys.argv[1])
    output = sys.argv[2]
    scans = [Scan(path) for path in sys.argv[3:]]
    alone = [scan for scan in scans if scan.alone]
    leaky = [scan for scan in scans if scan.leaky and not scan.alone]
    others = [scan for scan in scans if not scan.leaky and not scan.alone]
    # As few batches as the size allows (one for each leaky file at least),
    # filled evenly: the batches compile side by side.
    count = max(-(-(len(leaky) + len(others)) // size), len(leaky), 1)
    capacity = -(-(len(leaky) + len(others)) // count)
    groups = [[scan] for scan in leaky]
    for scan in others:
        for group in groups:
            if len(group) < capacity and not any(clashes(scan, member) for member in group):
                group.append(scan)
                break
        else:
            if len(groups) < count:
                groups.append([scan])
                continue
            for group in groups:
                if len(group) < size and not any(clashes(scan, member) for member in group):
                    group.append(scan)
                    break
            else:
                groups.append([scan])
    lines = []
    order = []
    for number, group in enumerate(groups):
        group.sort(key=lambda scan: scan.leaky)
        for scan in group:
            if len(group) == 1:
                lines.append(f'set_source_files_properties("{scan.path}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)')
            else:
                lines.append(f'set_source_files_properties("{scan.path}" PROPERTIES UNITY_GROUP "batch{number}")')
            order.append(scan.path)
    for scan in alone:
        lines.append(f'set_source_files_properties("{scan.path}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)')
        order.append(scan.path)
    lines.append("set(QV_UNITY_ORDER " + " ".join(f'"{scan}"' for scan in order) + ")")
    with open(output, "w", encoding="utf-8") as stream:
        stream.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
