// The context menu of a node as data: sections of items, each naming the
// action it runs. Built fresh for every opening from the node and flavour.
import { insertableKinds, makeInsertable } from '../../model/nodes';
import { copyWithFreshIds } from '../../model/tree';
import type { Quantifier, RegexNode } from '../../model/types';
import type { InterfaceState } from '../../state/store';
import { deleteSelected } from '../canvasActions';
import { helpTopicOf } from '../nodeInfo';

export interface MenuItem {
  id: string;
  label: string;
  action?: string;
  shortcut?: string;
  hint?: string;
  danger?: boolean;
  disabled?: boolean;
  submenu?: MenuItem[];
}

export interface MenuSection {
  key: string;
  separator?: boolean;
  items: MenuItem[];
}

const SEP: MenuItem = { id: 'sep', label: '-' };
const POSSESSIVE_FLAVORS = new Set(['pcre', 'php', 'perl', 'java', 'csharp', 'ruby']);

function negatable(node: RegexNode): boolean {
  switch (node.type) {
    case 'class':
    case 'lookaround':
    case 'posix':
    case 'unicodeProperty':
      return true;
    case 'anchor':
      return node.kind === 'wordBoundary' || node.kind === 'nonWordBoundary';
    case 'character':
      return node.kind === 'escape' && ['d', 'w', 's', 'h', 'v'].includes(node.value.toLowerCase());
    default:
      return false;
  }
}

function isNegated(node: RegexNode): boolean {
  if (node.type === 'anchor') return node.kind === 'nonWordBoundary';
  if (node.type === 'character') return node.negated || (node.value.length === 1 && 'DWSHV'.includes(node.value));
  return 'negated' in node ? Boolean(node.negated) : false;
}

const NOT_IN_CLASS = 'not inside a class';

/** Beside a class member (`inClass`), the kinds a class cannot hold are shown disabled. */
function insertSubmenu(prefix: string, inClass: boolean): MenuItem[] {
  const offered = insertableKinds(inClass);
  const item = (kind: string, label: string): MenuItem => offered.includes(kind)
    ? { id: `${prefix}-${kind}`, label, action: `${prefix}:${kind}` }
    : { id: `${prefix}-${kind}`, label, action: `${prefix}:${kind}`, disabled: true, hint: NOT_IN_CLASS };
  return [
    item('literal', 'Literal text'),
    item('dot', 'Any character'),
    item('digit', 'Digit (\\d)'),
    item('word', 'Word (\\w)'),
    item('space', 'Whitespace (\\s)'),
    SEP,
    item('class', 'Character class'),
    item('group', 'Group'),
  ];
}

/** `inClass`: the node is a member of a class, which holds no groups, classes, lookarounds or choices. */
export function buildNodeMenu(node: RegexNode, flavor: string, inClass = false): MenuSection[] {
  const sections: MenuSection[] = [];
  if (negatable(node)) {
    sections.push({
      key: 'negate',
      items: [{ id: 'negate', label: isNegated(node) ? 'Remove negation' : 'Negate', action: 'negate', shortcut: '⌘N' }],
    });
  }
  const noValue = (node.type === 'character' && node.kind === 'dot') || node.type === 'choice';
  sections.push({
    key: 'edit',
    separator: sections.length > 0,
    items: [{ id: 'edit', label: 'Edit value…', action: 'edit', disabled: noValue, hint: noValue ? 'no editable value' : undefined }],
  });
  sections.push({
    key: 'wrap',
    separator: true,
    items: [{
      id: 'wrap', label: 'Wrap in', disabled: inClass || undefined, hint: inClass ? NOT_IN_CLASS : undefined, submenu: [
        { id: 'wrap-group', label: 'Group', action: 'wrap:group', shortcut: '⌘G' },
        { id: 'wrap-noncap', label: 'Non-capturing', action: 'wrap:nonCapturing' },
        { id: 'wrap-named', label: 'Named group…', action: 'wrap:named' },
        { id: 'wrap-atomic', label: 'Atomic', action: 'wrap:atomic' },
        SEP,
        { id: 'wrap-class', label: 'Class', action: 'wrap:class' },
        { id: 'wrap-negclass', label: 'Negated class', action: 'wrap:negClass', danger: true },
        SEP,
        { id: 'wrap-la', label: 'Lookahead', action: 'wrap:lookahead' },
        { id: 'wrap-nla', label: 'Neg. lookahead', action: 'wrap:negLookahead', danger: true },
        { id: 'wrap-lb', label: 'Lookbehind', action: 'wrap:lookbehind' },
        { id: 'wrap-nlb', label: 'Neg. lookbehind', action: 'wrap:negLookbehind', danger: true },
        SEP,
        { id: 'wrap-alt', label: 'Alternation', action: 'wrap:choice', shortcut: '⌘|' },
      ],
    }],
  });
  sections.push({ key: 'insertBefore', items: [{ id: 'insert-before', label: 'Insert before', submenu: insertSubmenu('before', inClass) }] });
  sections.push({ key: 'insertAfter', items: [{ id: 'insert-after', label: 'Insert after', submenu: insertSubmenu('after', inClass) }] });
  if (node.type !== 'anchor' && node.type !== 'lookaround') {
    const q = node.quantifier;
    const mark = (on: boolean, label: string) => (on ? `✓ ${label}` : label);
    const possessiveOk = POSSESSIVE_FLAVORS.has(flavor);
    sections.push({
      key: 'quantifier',
      separator: true,
      items: [{
        id: 'quantifier', label: 'Quantifier', submenu: [
          { id: 'q-none', label: mark(!q, 'None'), action: 'q:none' },
          { id: 'q-opt', label: mark(q?.kind === '?', 'Optional (?)'), action: 'q:?' },
          { id: 'q-star', label: mark(q?.kind === '*', 'Zero or more (*)'), action: 'q:*' },
          { id: 'q-plus', label: mark(q?.kind === '+', 'One or more (+)'), action: 'q:+' },
          SEP,
          { id: 'q-range', label: 'Range {n,m}…', action: 'q:range' },
          SEP,
          { id: 'q-lazy', label: mark(Boolean(q?.lazy), 'Lazy'), action: 'q:lazy', disabled: !q, hint: q ? undefined : 'set a quantifier first' },
          {
            id: 'q-possessive', label: mark(Boolean(q?.possessive), 'Possessive'), action: 'q:possessive',
            disabled: !q || !possessiveOk, hint: possessiveOk ? undefined : `not supported in ${flavor}`,
          },
        ],
      }],
    });
  }
  const misc: MenuItem[] = [
    { id: 'duplicate', label: 'Duplicate', action: 'duplicate', shortcut: '⌘D' },
    { id: 'delete', label: 'Delete', action: 'delete', shortcut: '⌫' },
  ];
  if (helpTopicOf(node)) misc.push({ id: 'help', label: 'Help', action: 'help', shortcut: '⇧click' });
  sections.push({ key: 'misc', separator: true, items: misc });
  return sections;
}

/** Runs one menu action on the node; returns false for actions the caller handles (range editor). */
export function runMenuAction(action: string, node: RegexNode, state: InterfaceState): boolean {
  const id = node.id;
  const [verb, arg] = action.split(':');
  switch (verb) {
    case 'edit':
      state.openInlineEditor(id);
      return true;
    case 'negate':
      switch (node.type) {
        case 'class': state.updateClassNode(id, { negated: !node.negated }); break;
        case 'lookaround': state.updateLookaroundNode(id, { negated: !node.negated }); break;
        case 'posix': state.updatePosixNode(id, { negated: !node.negated }); break;
        case 'unicodeProperty': state.updateUnicodePropertyNode(id, { negated: !node.negated }); break;
        case 'character': {
          const upper = node.value.length === 1 && 'DWSHV'.includes(node.value);
          if (upper) state.updateCharNode(id, { value: node.value.toLowerCase(), negated: false });
          else state.updateCharNode(id, { negated: !node.negated });
          break;
        }
        case 'anchor':
          state.updateAnchorNode(id, node.kind === 'wordBoundary' ? 'nonWordBoundary' : 'wordBoundary');
          break;
        default:
          break;
      }
      return true;
    case 'wrap':
      switch (arg) {
        case 'group': state.wrapInGroup([id], 'capturing'); break;
        case 'nonCapturing': state.wrapInGroup([id], 'nonCapturing'); break;
        case 'named': state.wrapInGroup([id], 'named', 'name'); break;
        case 'atomic': state.wrapInGroup([id], 'atomic'); break;
        case 'class': state.wrapInClass(id, false); break;
        case 'negClass': state.wrapInClass(id, true); break;
        case 'lookahead': state.wrapInLookaround([id], 'lookahead', false); break;
        case 'negLookahead': state.wrapInLookaround([id], 'lookahead', true); break;
        case 'lookbehind': state.wrapInLookaround([id], 'lookbehind', false); break;
        case 'negLookbehind': state.wrapInLookaround([id], 'lookbehind', true); break;
        case 'choice': state.wrapInChoice(id); break;
      }
      return true;
    case 'before':
    case 'after': {
      const made = makeInsertable(arg);
      if (!made) return true;
      if (verb === 'before') state.insertNodeBefore(id, made);
      else state.insertNodeAfter(id, made);
      return true;
    }
    case 'q':
      if (arg === 'range') return false;
      if (arg === 'none') state.setNodeQuantifier(id, null);
      else if (arg === 'lazy') state.toggleNodeLazy(id);
      else if (arg === 'possessive') state.toggleNodePossessive(id);
      else state.setNodeQuantifier(id, { kind: arg as Quantifier['kind'], lazy: false });
      return true;
    case 'duplicate':
      state.insertNodeAfter(id, copyWithFreshIds(node));
      return true;
    case 'delete':
      deleteSelected(state, id);
      return true;
    case 'help':
      state.openHelpSection(helpTopicOf(node));
      return true;
    default:
      return true;
  }
}
