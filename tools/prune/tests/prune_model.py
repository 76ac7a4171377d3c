"""A plain model of pruning over an edge list, written from the rules alone:
out-edges are taken in the order of their heads' creation (then their own),
in-edges in the order of their tails', and each descendant is judged by its
in-edges at the moment it is reached."""


class Model:
    def __init__(self, nodes, edges):
        self.nodes = list(nodes)                  # creation order
        self.seq = {n: i for i, n in enumerate(self.nodes)}
        self.edges = [tuple(e) for e in edges]    # (tail, head), id = index
        self.alive_nodes = set(self.nodes)
        self.alive = set(range(len(self.edges)))
        self.mark = {}
        self.log = []
        self.attrs = {}

    def outs(self, n):
        ids = [i for i in self.alive if self.edges[i][0] == n]
        return sorted(ids, key=lambda i: (self.seq[self.edges[i][1]], i))

    def ins(self, n):
        return [i for i in self.alive if self.edges[i][1] == n]

    def delete_node(self, n):
        self.alive_nodes.discard(n)
        self.alive = {i for i in self.alive if n not in self.edges[i]}

    def walk(self, n):
        # The next edge is taken before the current one is acted on.
        out = self.outs(n)
        cur = out[0] if out else None
        while cur is not None:
            out = self.outs(n)
            pos = out.index(cur)
            nxt = out[pos + 1] if pos + 1 < len(out) else None
            self.step(n, cur)
            assert nxt is None or nxt in self.alive
            cur = nxt

    def step(self, n, i):
        h = self.edges[i][1]
        if h == n:
            return
        self.log.append(f"Processing descendant: {h}\n")
        if self.mark.get(h):
            self.alive.discard(i)
            return
        self.mark[h] = 1
        if len(self.ins(h)) >= 2:
            self.mark[h] = 0
            self.alive.discard(i)
            return
        self.walk(h)
        self.delete_node(h)

    def prune(self, names, attrs=()):
        for name in names:
            self.log.append(f"Pruning node {name}\n")
            if name not in self.alive_nodes:
                self.log.append(f"*** Warning: No such node: {name} -- gracefully skipping this one\n")
                continue
            self.mark[name] = 1
            self.walk(name)
            self.mark[name] = 0
            for key, value in attrs:
                self.attrs.setdefault(name, {})[key] = value
        # A named node may be deleted by a later name's pruning.
        self.attrs = {n: a for n, a in self.attrs.items() if n in self.alive_nodes}
        return self

    def written_edges(self):
        """Remaining edges in the order the graph writer puts them."""
        ids = sorted(self.alive, key=lambda i: (self.seq[self.edges[i][0]],
                                                self.seq[self.edges[i][1]], i))
        return [self.edges[i] for i in ids]
