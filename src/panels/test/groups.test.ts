import { parsePattern } from '../../model/parser';
import { groupLabelAt, groupList } from './groups';

// Each list is [number, label] in the order of a match's captures, as the
// flavour's engine numbers them.
const NUMBERING: { name: string; flavor: string; pattern: string; groups: [number, string][] }[] = [
  { name: 'most flavours count named groups in document order', flavor: 'python', pattern: '(\\d)(?P<y>\\w)(\\d)', groups: [[1, 'Group 1'], [2, 'y'], [3, 'Group 3']] },
  { name: 'java too', flavor: 'java', pattern: '(\\d)(?<y>\\w)(\\d)', groups: [[1, 'Group 1'], [2, 'y'], [3, 'Group 3']] },
  { name: 'javascript too', flavor: 'javascript', pattern: '(a)(?<year>\\d+)', groups: [[1, 'Group 1'], [2, 'year']] },
  { name: 'pcre flavours too', flavor: 'php', pattern: '(?<y>\\w)(\\d)', groups: [[1, 'y'], [2, 'Group 2']] },
  { name: 'ruby without named groups counts plain groups', flavor: 'ruby', pattern: '(a)(b)', groups: [[1, 'Group 1'], [2, 'Group 2']] },
  { name: '.NET numbers unnamed groups before named ones', flavor: 'csharp', pattern: '(\\d)(?<y>\\w)(\\d)', groups: [[1, 'Group 1'], [2, 'Group 2'], [3, 'y']] },
  { name: '.NET names are one group however often they are used', flavor: 'csharp', pattern: "(?<b>x)|(?'a'y)(z)|(?<b>w)", groups: [[1, 'Group 1'], [2, 'b'], [3, 'a']] },
  { name: '.NET groups named with a number take it, and names skip it', flavor: 'csharp', pattern: '(?<n>a)(?<2>b)(c)', groups: [[1, 'Group 1'], [2, 'Group 2'], [3, 'n']] },
  { name: '.NET numbered names may leave gaps', flavor: 'csharp', pattern: '(?<5>a)(b)', groups: [[1, 'Group 1'], [5, 'Group 5']] },
  { name: 'a .NET balancing group captures under its first name', flavor: 'csharp', pattern: '(?<o>\\()(?<c-o>\\))', groups: [[1, 'o'], [2, 'c']] },
  { name: 'ruby with a named group does not capture plain groups', flavor: 'ruby', pattern: '(\\d)(?<y>\\w)(\\d)', groups: [[1, 'y']] },
  { name: 'ruby counts a name used twice as two groups', flavor: 'ruby', pattern: '(?<a>x)|(b)|(?<a>y)', groups: [[1, 'a'], [2, 'a']] },
  { name: 'a branch reset numbers each alternative alike', flavor: 'php', pattern: '(?|(?<x>a)|(?<x>b))(?<z>c)', groups: [[1, 'x'], [2, 'z']] },
  { name: 'after a branch reset numbering goes on past its longest alternative', flavor: 'perl', pattern: '(?|(a)(b)|(c))(d)', groups: [[1, 'Group 1'], [2, 'Group 2'], [3, 'Group 3']] },
  { name: 'groups nested in a branch reset alternative count too', flavor: 'r', pattern: '(x)(?|a((b))|(c))(?<e>e)', groups: [[1, 'Group 1'], [2, 'Group 2'], [3, 'Group 3'], [4, 'e']] },
];

describe('groupList', () => {
  it.each(NUMBERING)('$name', ({ flavor, pattern, groups }) => {
    const list = groupList(parsePattern(pattern, [], flavor));
    expect(list.map((g) => [g.index, g.label])).toEqual(groups);
    // A capture row takes the label at its position among the captures.
    groups.forEach(([, label], i) => expect(groupLabelAt(list, i + 1)).toBe(label));
  });

  it('counts in document order for an in-process engine standing in', () => {
    for (const flavor of ['csharp', 'ruby']) {
      const list = groupList(parsePattern('(\\d)(?<y>\\w)(\\d)', [], flavor), false);
      expect(list.map((g) => [g.index, g.label])).toEqual([[1, 'Group 1'], [2, 'y'], [3, 'Group 3']]);
    }
  });
});
