"""Reading back the DOT text that cgraph's writer produces, for tests that
check which edges a program kept.  It understands the writer's own layout
(one edge per statement, attribute lists possibly spread over lines), not
DOT in general."""

import re
from dataclasses import dataclass, field

_GRAPH = re.compile(r"^(strict )?(di)?graph ([^\s{]*) ?\{\n(.*?)^\}\n?", re.M | re.S)
_ID = r'(?:"(?:[^"\\]|\\.)*"|[^\s:;,=\[\]"]+)'
_EDGE = re.compile(rf"^\t+({_ID})(?::({_ID}))?\s+-[->]\s+({_ID})(?::({_ID}))?(?:\s+\[(.*?)\])?;$",
                   re.M | re.S)
_ATTR = re.compile(rf"({_ID})=({_ID})")


def _unquote(s):
    if s and s.startswith('"'):
        return s[1:-1].replace('\\"', '"')
    return s


@dataclass
class Edge:
    tail: str
    head: str
    tailport: str = ""
    headport: str = ""
    attrs: dict = field(default_factory=dict)


@dataclass
class Graph:
    name: str
    strict: bool
    directed: bool
    edges: list


def edges_of(body):
    found = []
    for m in _EDGE.finditer(body):
        attrs = {_unquote(k): _unquote(v) for k, v in _ATTR.findall(m.group(5) or "")}
        found.append(Edge(_unquote(m.group(1)), _unquote(m.group(3)),
                          _unquote(m.group(2) or ""), _unquote(m.group(4) or ""), attrs))
    return found


def graphs(text):
    """Every graph of the text, in order."""
    if isinstance(text, bytes):
        text = text.decode()
    return [Graph(_unquote(m.group(3)), bool(m.group(1)), bool(m.group(2)), edges_of(m.group(4)))
            for m in _GRAPH.finditer(text)]


def graph(text):
    """The one graph of the text."""
    found = graphs(text)
    assert len(found) == 1, text
    return found[0]
