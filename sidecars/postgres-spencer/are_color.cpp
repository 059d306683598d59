// The colour map: characters that no part of the pattern tells apart share a
// colour, so the automata work on a few colours instead of on the whole
// character set. Every set named by the pattern splits the colours it cuts
// across (a partition refinement). Code points up to MAX_SIMPLE are looked up
// in one table; higher ones by bisection over the intervals the pattern names,
// then by a column chosen from the class tests that sets decided by test use.
#include <algorithm>

#include "are_internal.h"

namespace are {

namespace {

// Builds one flat array of cells: one per code point up to MAX_SIMPLE, then a grid for higher
// ones, with a row per interval and a column per combination of class tests. Each part becomes a
// list of cells, Refiner splits colours by it, and the finished array is cut into cm.low and
// cm.high. pg_reg_getcolor finds the grid cell again from a code point, so both must number rows
// and columns alike. setref_colors reads part_colors, so it can run only after the map is built.
constexpr std::uint64_t kTop = 0x80000000ull;  // one past the largest code point handled
constexpr std::size_t kMaxCells = 1u << 24;

// All cells start in colour 0. Between rounds size holds the cell count of each colour, hit is all
// 0 and moved_to all -1.
struct Refiner {
  std::vector<std::int32_t>& cells;
  std::vector<std::int64_t> size;     // cells per colour
  std::vector<std::int64_t> hit;      // cells of the current set per colour
  std::vector<std::int32_t> moved_to; // new colour for the current set, -1 none
  // The round in which a cell was last seen, so that duplicates are skipped without clearing an
  // array for each set.
  std::vector<std::uint32_t> stamp;
  std::uint32_t round = 0;
  int ncolors = 1;
  bool too_many = false;

  explicit Refiner(std::vector<std::int32_t>& c) : cells(c) {
    size.assign(1, static_cast<std::int64_t>(c.size()));
    stamp.assign(c.size(), 0);
  }

  // With ten cells of colour 0, the members 2, 3, 3 give hit[0] = 2, which is below 10, so cells 2
  // and 3 move to colour 1 and the sizes become 8 and 2. Refining by 2, 3 again changes nothing.
  void refine(const std::vector<std::uint32_t>& members) {
    ++round;
    std::vector<std::int32_t> touched;
    if (hit.size() < static_cast<std::size_t>(ncolors)) {
      hit.resize(static_cast<std::size_t>(ncolors), 0);
      moved_to.resize(static_cast<std::size_t>(ncolors), -1);
    }
    std::vector<std::uint32_t> unique;
    unique.reserve(members.size());
    for (std::uint32_t cell : members) {
      if (stamp[cell] == round) continue;
      stamp[cell] = round;
      unique.push_back(cell);
      const std::int32_t c = cells[cell];
      if (hit[static_cast<std::size_t>(c)]++ == 0) touched.push_back(c);
    }
    for (std::int32_t c : touched) {
      // A colour lying wholly inside the set is left alone, as splitting it would leave an empty
      // colour behind.
      if (hit[static_cast<std::size_t>(c)] < size[static_cast<std::size_t>(c)]) {
        if (ncolors >= MAX_COLORS) {
          // The round still finishes, so the counters are reset; build_color_map turns the flag
          // into an error.
          too_many = true;
          moved_to[static_cast<std::size_t>(c)] = -1;
          continue;
        }
        moved_to[static_cast<std::size_t>(c)] = ncolors++;
        size.push_back(0);
        hit.push_back(0);
        moved_to.push_back(-1);
      }
    }
    // Cells move only after all are counted, because the split test needs complete counts under
    // the old colours.
    for (std::uint32_t cell : unique) {
      const std::int32_t c = cells[cell];
      const std::int32_t to = moved_to[static_cast<std::size_t>(c)];
      if (to >= 0) {
        cells[cell] = to;
        --size[static_cast<std::size_t>(c)];
        ++size[static_cast<std::size_t>(to)];
      }
    }
    for (std::int32_t c : touched) {
      hit[static_cast<std::size_t>(c)] = 0;
      moved_to[static_cast<std::size_t>(c)] = -1;
    }
  }
};

// The four classes excluded here are written out as full ranges by class_contents, so they need no
// column. A negative value means no class.
bool is_test_class(int cls) { return cls >= 0 && cls != CC_ASCII && cls != CC_BLANK && cls != CC_CNTRL && cls != CC_XDIGIT; }

}  // namespace

int ColorMap::color(chr c) const {
  if (c <= MAX_SIMPLE) return low[c];
  return pg_reg_getcolor(*this, c);
}

int pg_reg_getcolor(const ColorMap& cm, chr c) {
  // Bisection over the interval starts.
  std::size_t lo = 0, hi = cm.row_start.size();
  // Keeps row_start[lo] <= c. That holds at the start because the first row begins at MAX_SIMPLE +
  // 1 and color sends only higher code points here.
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (cm.row_start[mid] <= c) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  std::size_t col = 0;
  if (cm.ncols > 1) {
    // Bit b stands for class b: passing only the second of two classes gives column 2.
    for (std::size_t b = 0; b < cm.col_classes.size(); ++b)
      if (class_test(cm.col_classes[b], c)) col |= std::size_t{1} << b;
  }
  return cm.high[lo * static_cast<std::size_t>(cm.ncols) + col];
}

int build_color_map(const std::vector<CharSet>& parts, ColorMap& cm) {
  // Interval starts above MAX_SIMPLE and the classes that need a column.
  std::vector<std::uint64_t> bounds{MAX_SIMPLE + 1};
  std::vector<int> classes;
  for (const CharSet& s : parts) {
    for (const auto& r : s.ranges) {
      if (r.second <= MAX_SIMPLE) continue;
      // A range from MAX_SIMPLE + 10 to MAX_SIMPLE + 19 adds starts at + 10 and + 20, so no row
      // lies partly inside a range.
      bounds.push_back(std::max<std::uint64_t>(r.first, MAX_SIMPLE + 1));
      if (static_cast<std::uint64_t>(r.second) + 1 < kTop) bounds.push_back(static_cast<std::uint64_t>(r.second) + 1);
    }
    if (is_test_class(s.cclass) && std::find(classes.begin(), classes.end(), s.cclass) == classes.end())
      classes.push_back(s.cclass);
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  cm.row_start.assign(bounds.begin(), bounds.end());
  cm.col_classes = classes;
  // Each class doubles the columns: none gives 1, three give 8.
  cm.ncols = 1 << classes.size();
  const std::size_t rows = cm.row_start.size();
  const std::size_t ncells = (MAX_SIMPLE + 1) + rows * static_cast<std::size_t>(cm.ncols);
  // Checked before the cells are allocated, since the grid grows exponentially with the classes.
  if (ncells > kMaxCells) return REG_ESPACE;

  std::vector<std::int32_t> cells(ncells, 0);
  Refiner ref(cells);
  const std::size_t high_base = MAX_SIMPLE + 1;
  auto row_of = [&](std::uint64_t c) {
    return static_cast<std::size_t>(std::upper_bound(cm.row_start.begin(), cm.row_start.end(), c) -
                                    cm.row_start.begin()) - 1;
  };
  // Kept until the end, because a later part may recolour the cells of an earlier one.
  std::vector<std::vector<std::uint32_t>> members(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const CharSet& s = parts[i];
    std::vector<std::uint32_t>& m = members[i];
    for (const auto& r : s.ranges) {
      for (std::uint64_t c = r.first; c <= r.second && c <= MAX_SIMPLE; ++c) m.push_back(static_cast<std::uint32_t>(c));
      if (r.second > MAX_SIMPLE) {
        const std::size_t first = row_of(std::max<std::uint64_t>(r.first, MAX_SIMPLE + 1));
        const std::size_t last = row_of(r.second);
        // A range covers its rows whatever the class tests say, so each column is included.
        for (std::size_t row = first; row <= last; ++row)
          for (int col = 0; col < cm.ncols; ++col)
            m.push_back(static_cast<std::uint32_t>(high_base + row * static_cast<std::size_t>(cm.ncols) + static_cast<std::size_t>(col)));
      }
    }
    if (is_test_class(s.cclass)) {
      const std::size_t bit = static_cast<std::size_t>(
          std::find(classes.begin(), classes.end(), s.cclass) - classes.begin());
      // Covers only code points above MAX_SIMPLE; the lower members are already in the ranges that
      // scan_simple added.
      for (std::size_t row = 0; row < rows; ++row)
        for (int col = 0; col < cm.ncols; ++col)
          if (static_cast<std::size_t>(col) & (std::size_t{1} << bit))
            m.push_back(static_cast<std::uint32_t>(high_base + row * static_cast<std::size_t>(cm.ncols) + static_cast<std::size_t>(col)));
    }
    ref.refine(m);
  }
  if (ref.too_many || ref.ncolors + 4 > MAX_COLORS) return REG_ECOLORS;
  cm.ncolors = ref.ncolors;
  cm.low.assign(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(high_base));
  cm.high.assign(cells.begin() + static_cast<std::ptrdiff_t>(high_base), cells.end());
  cm.part_colors.assign(parts.size(), {});
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::vector<int>& out = cm.part_colors[i];
    // Read after the last split, when the colours are final.
    for (std::uint32_t cell : members[i]) out.push_back(cells[cell]);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  return REG_OKAY;
}

std::vector<int> setref_colors(const ColorMap& cm, const SetRef& s, bool& rainbow) {
  if (!s.negated && s.complements.empty()) {
    std::vector<int> out;
    for (int p : s.parts) {
      const std::vector<int>& pc = cm.part_colors[static_cast<std::size_t>(p)];
      out.insert(out.end(), pc.begin(), pc.end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    // True when the set takes in every colour.
    rainbow = static_cast<int>(out.size()) == cm.ncolors;
    return out;
  }
  std::vector<char> in(static_cast<std::size_t>(cm.ncolors), 0);
  for (int p : s.parts)
    for (int c : cm.part_colors[static_cast<std::size_t>(p)]) in[static_cast<std::size_t>(c)] = 1;
  // Complements are united, not intersected. With four colours, a part of colour 1 and a
  // complement of colours 1 and 2 mark 0, 1 and 3; if the whole is negated, only 2 remains.
  for (int p : s.complements) {
    std::vector<char> mark(static_cast<std::size_t>(cm.ncolors), 0);
    for (int c : cm.part_colors[static_cast<std::size_t>(p)]) mark[static_cast<std::size_t>(c)] = 1;
    for (int c = 0; c < cm.ncolors; ++c)
      if (!mark[static_cast<std::size_t>(c)]) in[static_cast<std::size_t>(c)] = 1;
  }
  std::vector<int> out;
  for (int c = 0; c < cm.ncolors; ++c)
    if ((in[static_cast<std::size_t>(c)] != 0) != s.negated) out.push_back(c);
  rainbow = static_cast<int>(out.size()) == cm.ncolors;
  return out;
}

}  // namespace are
