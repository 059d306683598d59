// A compact one-line picture of a tree, for tests and debugging: the node
// structure with group numbers and quantifiers, without ids or source text.
import { quantifierText } from './generator';
import type { Condition, RegexNode } from './types';

function cond(c: Condition): string {
  if (c.kind === 'lookaround') return shapeOf([c.node]);
  if (c.kind === 'recursion') return `R${c.ref === null ? '' : c.ref}`;
  return `${c.ref}${c.nameSyntax === 'bare' ? ':bare' : ''}`;
}

function one(n: RegexNode): string {
  const q = quantifierText(n.quantifier);
  switch (n.type) {
    case 'character':
      if (n.kind === 'dot') return '.' + q;
      if (n.kind === 'escape') return `\\${n.negated ? '!' : ''}${n.value}${q}`;
      return `${n.quoted ? 'Q' : ''}'${n.value}'${q}`;
    case 'group': {
      const tag = n.kind === 'capturing' ? `cap${n.index}`
        : n.kind === 'named' ? `named${n.index}:${n.name}`
          : n.kind === 'balancing' ? `bal:${n.name}`
            : n.kind === 'nonCapturing' && (n.flagsOn || n.flagsOff) ? `nc[${n.flagsOn ?? ''}${n.flagsOff ? '-' + n.flagsOff : ''}]`
              : n.kind === 'nonCapturing' ? 'nc' : n.kind;
      return `${tag}(${shapeOf(n.children)})${q}`;
    }
    case 'choice':
      return `alt(${n.branches.map(shapeOf).join(' | ')})${q}`;
    case 'anchor':
      return `@${n.kind}`;
    case 'lookaround':
      return `${n.negated ? '!' : ''}${n.kind === 'lookahead' ? 'la' : 'lb'}(${shapeOf(n.children)})`;
    case 'backReference':
      return `${n.mode === 'pattern' ? 'call' : 'ref'}(${n.ref})${q}`;
    case 'conditional':
      return `if(${cond(n.condition)}; ${shapeOf(n.yesBranch)}${n.noBranch ? '; ' + shapeOf(n.noBranch) : ''})${q}`;
    case 'class':
      return `[${n.negated ? '^' : ''}${n.children.map(one).join(',')}]${q}`;
    case 'range':
      return `${n.from}-${n.to}`;
    case 'posix':
      return `:${n.negated ? '^' : ''}${n.name}:`;
    case 'unicodeProperty':
      return `p{${n.negated ? '!' : ''}${n.property ?? '?'}=${n.value ?? n.name}}${q}`;
  }
}

export function shapeOf(list: RegexNode[]): string {
  return list.map(one).join(' ');
}
