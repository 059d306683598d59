// Shape checks for models read back from storage. Stored data may come from
// an older build or be damaged; a tree that passes here is one every part of
// the interface can walk and generate without meeting an unknown shape.
import type { RegexModel, RegexNode } from './types';

type Obj = Record<string, unknown>;

const isObj = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);
const isStr = (v: unknown): v is string => typeof v === 'string';
const isBool = (v: unknown): v is boolean => typeof v === 'boolean';
const isInt = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v >= 0;
const optStr = (v: unknown): boolean => v === undefined || v === null || isStr(v);

const GROUP_KINDS = new Set(['capturing', 'nonCapturing', 'named', 'atomic', 'branchReset', 'balancing', 'absent']);
const ANCHOR_KINDS = new Set([
  'start', 'end', 'wordBoundary', 'nonWordBoundary', 'startOfString', 'endOfString', 'endOfStringOnly', 'matchStart', 'matchReset',
]);

function validQuantifier(q: unknown): boolean {
  if (q === null || q === undefined) return true;
  if (!isObj(q)) return false;
  if (q.kind === 'range') {
    if (q.min !== undefined && !isInt(q.min)) return false;
    if (q.max !== undefined && q.max !== null && !isInt(q.max)) return false;
  } else if (q.kind !== '*' && q.kind !== '+' && q.kind !== '?') {
    return false;
  }
  return (q.lazy === undefined || isBool(q.lazy)) && (q.possessive === undefined || isBool(q.possessive));
}

function validList(v: unknown, depth: number): boolean {
  return Array.isArray(v) && v.every((n) => validNode(n, depth + 1));
}

function validNode(n: unknown, depth: number): boolean {
  if (depth > 2000 || !isObj(n)) return false;
  if (!isStr(n.id) || !validQuantifier(n.quantifier) || !optStr(n.originalText)) return false;
  if (n.annotation !== undefined && !(isObj(n.annotation) && isStr(n.annotation.label))) return false;
  switch (n.type) {
    case 'character':
      return (n.kind === 'literal' || n.kind === 'dot' || n.kind === 'escape') && isStr(n.value) && isBool(n.negated);
    case 'group':
      return isStr(n.kind) && GROUP_KINDS.has(n.kind) && isStr(n.name) && isInt(n.index) && validList(n.children, depth)
        && optStr(n.flagsOn) && optStr(n.flagsOff);
    case 'choice':
      return Array.isArray(n.branches) && n.branches.every((b) => validList(b, depth));
    case 'anchor':
      return isStr(n.kind) && ANCHOR_KINDS.has(n.kind);
    case 'lookaround':
      return (n.kind === 'lookahead' || n.kind === 'lookbehind') && isBool(n.negated) && validList(n.children, depth);
    case 'backReference':
      return (isInt(n.ref) || isStr(n.ref)) && (n.mode === undefined || n.mode === 'pattern');
    case 'conditional': {
      const c = n.condition;
      if (!isObj(c)) return false;
      const condOk = c.kind === 'groupRef' ? isInt(c.ref) || isStr(c.ref)
        : c.kind === 'recursion' ? c.ref === null || isInt(c.ref) || isStr(c.ref)
          : c.kind === 'lookaround' ? isObj(c.node) && c.node.type === 'lookaround' && validNode(c.node, depth + 1)
            : false;
      return condOk && validList(n.yesBranch, depth) && (n.noBranch === undefined || validList(n.noBranch, depth));
    }
    case 'class':
      return isBool(n.negated) && validList(n.children, depth);
    case 'range':
      return isStr(n.from) && isStr(n.to);
    case 'posix':
      return isStr(n.name) && isBool(n.negated);
    case 'unicodeProperty':
      return isStr(n.name) && isBool(n.negated) && optStr(n.property) && optStr(n.value);
    default:
      return false;
  }
}

export function isRegexNode(value: unknown): value is RegexNode {
  return validNode(value, 0);
}

export function isRegexModel(value: unknown): value is RegexModel {
  return isObj(value) && validList(value.body, 0) && Array.isArray(value.flags) && value.flags.every(isStr)
    && isStr(value.flavor) && (value.unclosedCount === undefined || isInt(value.unclosedCount)) && optStr(value.originalText);
}
