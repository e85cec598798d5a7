"""tools/check-rules on small trees of its own: what it must find, and what it must leave alone.
The cases live in this file, not in .cc files, so that the check over the real tree never sees them."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../../tools/check-rules")


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout


class AwaitedCalls(unittest.TestCase):
    def test_calls_are_found(self):
        for line in ["co_await f();", "co_await obj->method(1);", "co_await ns::f(2);", "co_await a.b.c();",
                     "co_await engine::gioAsync<void>(start, finish);", "co_await (f());",
                     "co_await [&] { return g(); }();", "auto x = co_await\n    later(1);",
                     "co_return toString(co_await c.variant());", "co_await std::move(f);",
                     "co_await table[0]();"]:
            with self.subTest(line=line):
                status, out = run({"a.cc": "void f() {\n  " + line + "\n}\n"})
                self.assertEqual(status, 1, out)
                self.assertIn("a.cc:2: co_await applied to a call", out)

    def test_named_futures_and_text_are_left_alone(self):
        code = "\n".join([
            "// co_await f(); in a comment",
            'const char* s = "co_await g()";',
            'auto r = R"x(co_await h())x";',
            "void f() {",
            "  co_await answered;",
            "  co_await *pointer;",
            "  int v = co_await a + co_await b;",
            "  co_await holder.future;",
            "  co_await list[0];",
            "  auto done = c.reboot();",
            "  co_await done;",
            "}",
        ])
        self.assertEqual(run({"a.cc": code}), (0, ""))


class ReservedNames(unittest.TestCase):
    def test_declared_reserved_names_are_found(self):
        for line, name in [("struct _ErrorScreen {};", "_ErrorScreen"), ("int my__count = 0;", "my__count"),
                           ("void f(int _Value);", "_Value"), ("#define __OUR_GUARD__ 1", "__OUR_GUARD__"),
                           ("namespace detail__x {}", "detail__x"), ("class _X;", "_X")]:
            with self.subTest(line=line):
                status, out = run({"a.h": line + "\n"})
                self.assertEqual(status, 1, out)
                self.assertIn(f"a.h:1: {name} is a name the language reserves", out)

    def test_implementation_names_and_the_gobject_struct_are_fine(self):
        code = "\n".join([
            "struct _MyApplication { int field; };",
            "void f() { std::_Exit(1); long t = sysconf(_SC_CLK_TCK); }",
            "int unused __attribute__((unused));",
            "#if __has_include(<x.h>)",
            "#endif",
            "#ifdef __GLIBC__",
            "#endif",
            "char* d = abi::__cxa_demangle(n, nullptr, nullptr, &s);",
            'const char* text = "_Cancel and de__DE";',
            "int _lower = 0; int n = 1'000; char q = '\"';",
        ])
        self.assertEqual(run({"a.cc": code}), (0, ""))


class IncludeDirections(unittest.TestCase):
    def test_an_include_against_the_direction_is_found(self):
        for path, include in [("client/x.cc", "wizard/app.h"), ("controls/x.cc", "wizard/navigator.h"),
                              ("wizard/x.h", "app/app.h"), ("host/x.cc", "app/main_win.h"),
                              ("engine/x.cc", "logger/logger.h")]:
            with self.subTest(path=path, include=include):
                status, out = run({path: f'#include "{include}"\n'})
                self.assertEqual(status, 1, out)
                self.assertIn(f"{path}:1: {path.split('/')[0]}/ may not include {include.split('/')[0]}/", out)

    def test_includes_along_the_direction_are_fine(self):
        files = {"app/x.cc": '#include "wizard/app.h"\n#include "controls/log_view.h"\n#include "app/app.h"\n',
                 "wizard/x.cc": '#include "client/client.h"\n#include <gtkmm.h>\n',
                 "tests/x.cc": '#include "host/main.h"\n#include "app/app.h"\n'}
        self.assertEqual(run(files), (0, ""))


class CMakeGuards(unittest.TestCase):
    def test_silent_guards_are_found(self):
        for text in ["if(EXISTS ${DIR}/x)\nendif()", "if(TARGET foo)\nendif()",
                     "if(NOT TARGET foo OR NOT TARGET bar)\nendif()", "if(A AND EXISTS b)\nendif()",
                     "return()"]:
            with self.subTest(text=text):
                status, out = run({"x/CMakeLists.txt": text + "\n"})
                self.assertEqual(status, 1, out)
                self.assertIn("x/CMakeLists.txt:1:", out)

    def test_plain_conditions_and_returns_from_functions_are_fine(self):
        text = "if(BUILD_TESTING)\nendif()\n# if(EXISTS x) in a comment\nfunction(f)\n  return()\nendfunction()\n"
        self.assertEqual(run({"CMakeLists.txt": text, "cmake/x.cmake": text}), (0, ""))


if __name__ == "__main__":
    unittest.main()
