"""Reads back the DOT text that the programs write (cgraph's writer), as far
as the tests need it: graphs of nodes and edges with their attributes, no
subgraphs.  Edges keep the order in which they were written; an edge's
ports (written as tail:port -> head:port) are its tailport and headport
attributes, as cgraph holds them."""

import re
from dataclasses import dataclass, field
from typing import NamedTuple

_ID = r'(?:"(?:[^"\\]|\\.)*"|[^\s:;,=\[\]"]+)'
_HEAD = re.compile(r'^(strict )?(di)?graph ?(' + _ID + r')? ?\{$')
_END = r'(?:\t\[(.*)\])?;$'
_EDGE = re.compile(r'^(' + _ID + r')(?::(' + _ID + r'))? -[->] (' + _ID + r')(?::(' + _ID + r'))?' + _END)
_NODE = re.compile(r'^(' + _ID + r')' + _END)
_ATTR = re.compile(r'(' + _ID + r')=(' + _ID + r')(?:,\s*|$)')


def _unquote(s):
    if s.startswith('"') and s.endswith('"'):
        return re.sub(r'\\(.)', lambda m: m.group(1) if m.group(1) in '"\\' else m.group(0), s[1:-1])
    return s


def attrs(text):
    """'a=1, b="x, y"' -> {'a': '1', 'b': 'x, y'}"""
    out = {}
    pos = 0
    text = text or ""
    while pos < len(text):
        m = _ATTR.match(text, pos)
        assert m, f"cannot read attributes {text[pos:]!r}"
        out[_unquote(m.group(1))] = _unquote(m.group(2))
        pos = m.end()
    return out


class Edge(NamedTuple):
    tail: str
    head: str
    attrs: dict

    @property
    def tailport(self):
        return self.attrs.get("tailport", "")

    @property
    def headport(self):
        return self.attrs.get("headport", "")


@dataclass
class Graph:
    name: str
    directed: bool
    strict: bool
    defaults: dict = field(default_factory=dict)  # 'node'/'edge'/'graph' -> attrs
    nodes: dict = field(default_factory=dict)     # name -> attrs, in order of appearance
    edges: list = field(default_factory=list)     # Edge, as written


def parse(text):
    """All graphs of a text written by cgraph."""
    if isinstance(text, bytes):
        text = text.decode()
    # cgraph continues a long attribute list on the next line after a comma.
    text = re.sub(r',\n\t+', ', ', text)
    text = re.sub(r'\n\t+\]', ']', text)
    graphs, g = [], None
    for line in text.split("\n"):
        if g is None:
            if not line:
                continue
            m = _HEAD.match(line)
            assert m, f"not a graph header: {line!r}"
            g = Graph(_unquote(m.group(3) or ""), bool(m.group(2)), bool(m.group(1)))
            continue
        if line == "}":
            graphs.append(g)
            g = None
            continue
        assert line.startswith("\t") and not line.startswith("\t\t"), f"unexpected line {line!r}"
        stmt = line[1:]
        m = re.match(r'^(node|edge|graph) \[(.*)\];$', stmt)
        if m:
            g.defaults.setdefault(m.group(1), {}).update(attrs(m.group(2)))
            continue
        m = _EDGE.match(stmt)
        if m:
            t, h = _unquote(m.group(1)), _unquote(m.group(3))
            for n in (t, h):
                g.nodes.setdefault(n, {})
            a = attrs(m.group(5))
            for key, port in (("tailport", m.group(2)), ("headport", m.group(4))):
                if port:
                    a[key] = _unquote(port)
            g.edges.append(Edge(t, h, a))
            continue
        m = _NODE.match(stmt)
        assert m, f"unexpected statement {stmt!r}"
        g.nodes.setdefault(_unquote(m.group(1)), {}).update(attrs(m.group(2)))
    assert g is None, "unterminated graph"
    return graphs


def graph(text):
    """The one graph of a text written by cgraph."""
    found = parse(text)
    assert len(found) == 1, text
    return found[0]
