"""A plain model of unflattening over an edge list, written from the rules
alone.  Out-edges are taken in the order of their heads' creation (then
their own), in-edges in the order of their tails'; degrees are recomputed
each time they are asked for."""


class Model:
    def __init__(self, nodes, edges):
        self.nodes = list(nodes)
        self.seq = {n: i for i, n in enumerate(self.nodes)}
        # [tail, head, minlen or None, invisible]
        self.edges = [[t, h, m, False] for t, h, m in edges]

    def outs(self, n):
        ids = [i for i, e in enumerate(self.edges) if e[0] == n]
        return sorted(ids, key=lambda i: (self.seq[self.edges[i][1]], i))

    def ins(self, n):
        ids = [i for i, e in enumerate(self.edges) if e[1] == n]
        return sorted(ids, key=lambda i: (self.seq[self.edges[i][0]], i))

    def loop_free_out(self, n):
        return sum(1 for i in self.outs(n) if self.edges[i][1] != n)

    def degree(self, n):
        return len(self.ins(n)) + self.loop_free_out(n)

    def chain_link(self, n):
        return len(self.ins(n)) == 1 and self.loop_free_out(n) == 1

    def run(self, stagger, chain, fans):
        tail, size = None, 0
        for n in self.nodes:
            d = self.degree(n)
            if d == 0 and chain > 0:
                if tail is None:
                    tail = n
                    continue
                self.edges.append([tail, n, None, True])
                size += 1
                tail, size = (None, 0) if size >= chain else (n, size)
            elif d >= 2 and stagger > 0:
                k = 0
                for i in self.ins(n):
                    e = self.edges[i]
                    if self.degree(e[0]) == 1 and not e[2]:
                        e[2] = str(k % stagger + 1)
                        k += 1
                k = 0
                for i in self.outs(n):
                    e = self.edges[i]
                    if self.degree(e[1]) == 1 or (fans and self.chain_link(e[1])):
                        if not e[2]:
                            e[2] = str(k % stagger + 1)
                        k += 1
        return self

    def written_edges(self):
        """(tail, head, attributes) in the order the graph writer puts them."""
        ids = sorted(range(len(self.edges)), key=lambda i: (self.seq[self.edges[i][0]],
                                                            self.seq[self.edges[i][1]], i))
        out = []
        for i in ids:
            t, h, m, invis = self.edges[i]
            attrs = {"minlen": m} if m else {}
            if invis:
                attrs["style"] = "invis"
            out.append((t, h, attrs))
        return out
