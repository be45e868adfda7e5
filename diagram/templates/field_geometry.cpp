// The faces of a set of boundaries (split them where they meet, walk the
// pieces keeping each face on the left) and the boundary rule of holds().
#include "diagram/templates/field_geometry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace velorin::diagram::field_geometry {
namespace {

// Below this sine two directions count as one: the rounding of a direction
// computed from a point on the median, about 1e-16, lies far below it, and
// the nearest pair of distinct directions in any template far above it.
constexpr double kSameDirection = 1e-9;

Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator*(Pt a, double k) { return {a.x * k, a.y * k}; }
double cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }
double length(Pt a) { return std::hypot(a.x, a.y); }

double distanceTo(Pt p, const Segment& s) {
    const Pt d = s.b - s.a;
    const double len2 = dot(d, d);
    const double u = len2 > 0 ? std::clamp(dot(p - s.a, d) / len2, 0.0, 1.0) : 0.0;
    return length(p - (s.a + d * u));
}

bool near(Pt a, Pt b) { return length(a - b) <= kOnTolerance; }

// Where two segments meet, if they do. An end of one that lies on the other
// keeps its own coordinates, so that a junction is one vertex.
std::optional<Pt> meet(const Segment& s, const Segment& o) {
    std::vector<Pt> touching;
    for (Pt e : {s.a, s.b})
        if (distanceTo(e, o) <= kOnTolerance) touching.push_back(e);
    for (Pt e : {o.a, o.b})
        if (distanceTo(e, s) <= kOnTolerance) touching.push_back(e);
    for (std::size_t i = 1; i < touching.size(); ++i)
        if (!near(touching[i], touching[0])) throw std::logic_error("two boundaries overlap along a stretch");
    if (!touching.empty()) return touching[0];
    const Pt r = s.b - s.a, q = o.b - o.a;
    const double d = cross(r, q);
    if (d == 0) return std::nullopt;
    const double u = cross(o.a - s.a, q) / d, v = cross(o.a - s.a, r) / d;
    if (u < 0 || u > 1 || v < 0 || v > 1) return std::nullopt;
    return s.a + r * u;
}

// Points that lie within kOnTolerance of each other are one vertex: the one
// made first. The points are filed in a grid of cells wider than the
// tolerance, so that a point is compared with those of its own and the
// neighbouring cells only, not with every vertex (thousands where many
// boundaries cross).
class Vertices {
public:
    int idOf(Pt p) {
        const auto [cx, cy] = cellOf(p);
        int found = -1;
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                const auto cell = cells_.find({cx + dx, cy + dy});
                if (cell == cells_.end()) continue;
                for (int id : cell->second)
                    if (near(points_[static_cast<std::size_t>(id)], p) && (found < 0 || id < found)) found = id;
            }
        if (found >= 0) return found;
        points_.push_back(p);
        const int id = static_cast<int>(points_.size() - 1);
        cells_[{cx, cy}].push_back(id);
        return id;
    }
    Pt at(int id) const { return points_[static_cast<std::size_t>(id)]; }
    std::size_t size() const { return points_.size(); }

private:
    // Far above kOnTolerance, so that two points within it lie in one cell or
    // in neighbouring ones.
    static constexpr double kCell = 1e-9;
    static std::pair<long long, long long> cellOf(Pt p) {
        return {static_cast<long long>(std::floor(p.x / kCell)), static_cast<long long>(std::floor(p.y / kCell))};
    }

    std::vector<Pt> points_;
    std::map<std::pair<long long, long long>, std::vector<int>> cells_;
};

using Edge = std::pair<int, int>;  // smaller id first

// Every segment cut into pieces at the points where others meet it.
std::set<Edge> pieces(std::span<const Segment> segments, Vertices& vertices) {
    std::vector<std::vector<Pt>> cuts(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        cuts[i].push_back(segments[i].a);
        cuts[i].push_back(segments[i].b);
        for (std::size_t j = 0; j < i; ++j) {
            if (const std::optional<Pt> m = meet(segments[i], segments[j])) {
                cuts[i].push_back(*m);
                cuts[j].push_back(*m);
            }
        }
    }
    std::set<Edge> edges;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Pt a = segments[i].a, d = segments[i].b - a;
        std::vector<std::pair<double, int>> along;
        for (Pt c : cuts[i]) along.emplace_back(dot(c - a, d), vertices.idOf(c));
        std::sort(along.begin(), along.end());
        for (std::size_t k = 1; k < along.size(); ++k) {
            const int u = along[k - 1].second, v = along[k].second;
            if (u != v) edges.insert({std::min(u, v), std::max(u, v)});
        }
    }
    return edges;
}

// Drops pieces with a free end, again and again: they bound no face.
std::vector<std::vector<int>> withoutLooseEnds(const std::set<Edge>& edges, std::size_t vertexCount) {
    std::vector<std::set<int>> next(vertexCount);
    for (const auto& [u, v] : edges) {
        next[static_cast<std::size_t>(u)].insert(v);
        next[static_cast<std::size_t>(v)].insert(u);
    }
    std::vector<int> loose;
    for (std::size_t v = 0; v < vertexCount; ++v)
        if (next[v].size() == 1) loose.push_back(static_cast<int>(v));
    while (!loose.empty()) {
        const auto v = static_cast<std::size_t>(loose.back());
        loose.pop_back();
        if (next[v].size() != 1) continue;
        const int u = *next[v].begin();
        next[v].clear();
        auto& other = next[static_cast<std::size_t>(u)];
        other.erase(static_cast<int>(v));
        if (other.size() == 1) loose.push_back(u);
    }
    std::vector<std::vector<int>> out(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v) out[v].assign(next[v].begin(), next[v].end());
    return out;
}

}  // namespace

double twiceArea(std::span<const Pt> ring) {
    double sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) sum += cross(ring[i], ring[(i + 1) % ring.size()]);
    return sum;
}

std::vector<std::vector<Pt>> faces(std::span<const Segment> segments) {
    Vertices vertices;
    const std::set<Edge> edges = pieces(segments, vertices);
    std::vector<std::vector<int>> around = withoutLooseEnds(edges, vertices.size());
    // Each vertex's neighbours in counter-clockwise order of direction.
    for (std::size_t v = 0; v < around.size(); ++v) {
        const Pt o = vertices.at(static_cast<int>(v));
        std::sort(around[v].begin(), around[v].end(), [&](int a, int b) {
            const Pt da = vertices.at(a) - o, db = vertices.at(b) - o;
            return std::atan2(da.y, da.x) < std::atan2(db.y, db.x);
        });
    }
    // Walk each directed piece once: arriving at v from u, leave by the
    // neighbour just clockwise of u, which keeps the face on the left.
    std::set<std::pair<int, int>> walked;
    std::vector<std::vector<Pt>> out;
    for (std::size_t start = 0; start < around.size(); ++start) {
        for (int first : around[start]) {
            std::pair<int, int> h{static_cast<int>(start), first};
            if (walked.count(h)) continue;
            std::vector<Pt> ring;
            while (walked.insert(h).second) {
                ring.push_back(vertices.at(h.first));
                const auto& ns = around[static_cast<std::size_t>(h.second)];
                const auto k = static_cast<std::size_t>(std::find(ns.begin(), ns.end(), h.first) - ns.begin());
                h = {h.second, ns[(k + ns.size() - 1) % ns.size()]};
            }
            if (twiceArea(ring) > 0) out.push_back(std::move(ring));
        }
    }
    return out;
}

namespace {

// The directions in which holds() moves a point a hair, in order of weight:
// towards the T corner, towards the R corner, towards the centre.
struct Nudge {
    Pt towards[3];
};

Nudge nudgeAt(Pt p) { return {{Pt{0, 1} - p, Pt{1, 0} - p, Pt{1.0 / 3, 1.0 / 3} - p}}; }

// Whether vertex `a` lies above the nudged point.
bool above(Pt a, Pt p, const Nudge& n) {
    const double dy = a.y - p.y;
    if (std::abs(dy) > kOnTolerance) return dy > 0;
    for (const Pt& u : n.towards) {
        const double len = length(u);
        if (len > 0 && std::abs(u.y) > kSameDirection * len) return u.y < 0;
    }
    return false;
}

// +1 when the nudged point lies left of the line from a to b, -1 when right.
// The sign is worked out for the edge's ends in one fixed order, so that the
// two faces that share an edge always see the point on opposite sides.
int sideOf(Pt a, Pt b, Pt p, const Nudge& n) {
    const bool swapped = b.x < a.x || (b.x == a.x && b.y < a.y);
    if (swapped) std::swap(a, b);
    const Pt e = b - a;
    int sign = 0;
    const double d = cross(e, p - a);  // the distance from the line times its length
    if (d * d > kOnTolerance * kOnTolerance * dot(e, e)) {
        sign = d > 0 ? 1 : -1;
    } else {
        const double len = length(e);
        for (const Pt& u : n.towards) {
            const double lu = length(u);
            const double c = lu > 0 ? cross(e, u) / (len * lu) : 0;
            if (std::abs(c) > kSameDirection) {
                sign = c > 0 ? 1 : -1;
                break;
            }
        }
    }
    return swapped ? -sign : sign;
}

Pt corner(Pt p) { return p; }
Pt corner(const TernaryTriple& c) { return toPlane(c); }

// Counts the ring's crossings of the level ray from the nudged point to the
// right. The nudged point lies on no boundary, so the count is never in doubt.
template <class Ring>
bool holdsNudged(const Ring& ring, Pt p) {
    const Nudge n = nudgeAt(p);
    bool inside = false;
    const std::size_t size = ring.size();
    for (std::size_t i = 0; i < size; ++i) {
        const Pt a = corner(ring[i]), b = corner(ring[(i + 1) % size]);
        const bool aAbove = above(a, p, n), bAbove = above(b, p, n);
        if (aAbove == bAbove) continue;
        if ((sideOf(a, b, p, n) > 0) == bAbove) inside = !inside;
    }
    return inside;
}

}  // namespace

bool holds(std::span<const Pt> ring, Pt p) { return holdsNudged(ring, p); }
bool holds(std::span<const TernaryTriple> corners, Pt p) { return holdsNudged(corners, p); }

}  // namespace velorin::diagram::field_geometry
