// The node's context menu: drawn invisible first to be measured, then kept
// 8 px inside the window. Closes on Escape, on a press outside it and after
// every action except the range editor, which replaces its sections.
//
// It is worked with the keys of any desktop menu: the arrows, Home and End
// move among the enabled items, Right, Enter or Space opens a submenu and
// Left or Escape closes it again, Tab or Escape leaves the menu. Focus that
// was in the menu when it closes goes back to the node's block.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { generateNode } from '../../model/generator';
import { findNode } from '../../model/tree';
import type { RegexNode } from '../../model/types';
import { useInterfaceStore } from '../../state/store';
import { useFocusBackToBlock } from '../nodeElements';
import { nodeTypeName } from '../nodeInfo';
import { buildNodeMenu, runMenuAction, type MenuItem } from './nodeMenu';
import { RangeEditor } from './RangeEditor';

export function placeWithin(x: number, y: number, w: number, h: number, winW: number, winH: number): { left: number; top: number } {
  const left = Math.max(8, Math.min(x, winW - w - 8));
  const top = Math.max(8, Math.min(y, winH - h - 8));
  return { left, top };
}

function nodeText(node: RegexNode): string {
  try {
    return generateNode(node, 'javascript');
  } catch {
    return '';
  }
}

/** The enabled items of one menu, not those of its submenus. */
function itemsOf(menu: HTMLElement): HTMLElement[] {
  return [...menu.querySelectorAll<HTMLElement>('.menu-item:not(.is-disabled)')]
    .filter((el) => el.parentElement?.closest('[role="menu"]') === menu);
}

/** Arrow, Home and End travel among the items of the menu the keys came to. */
function travel(event: KeyboardEvent<HTMLElement>): void {
  const items = itemsOf(event.currentTarget);
  if (items.length === 0) return;
  const at = items.indexOf(document.activeElement as HTMLElement);
  let next: number;
  switch (event.key) {
    case 'ArrowDown': next = at < 0 ? 0 : (at + 1) % items.length; break;
    case 'ArrowUp': next = at < 0 ? items.length - 1 : (at - 1 + items.length) % items.length; break;
    case 'Home': next = 0; break;
    case 'End': next = items.length - 1; break;
    default: return;
  }
  event.preventDefault();
  event.stopPropagation();
  items[next].focus();
}

function showsFocusRing(el: Element | null): boolean {
  try {
    return el?.matches(':focus-visible') ?? false;
  } catch {
    return false; // an engine without the selector
  }
}

function Item({ item, node, onRange }: { item: MenuItem; node: RegexNode; onRange(): void }) {
  const [open, setOpen] = useState(false);
  const [enterSubmenu, setEnterSubmenu] = useState(false);
  const self = useRef<HTMLDivElement>(null);
  const submenu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open || !enterSubmenu || !submenu.current) return;
    setEnterSubmenu(false);
    itemsOf(submenu.current)[0]?.focus();
  }, [open, enterSubmenu]);
  if (item.label === '-') return <div className="menu-separator" role="separator" />;
  const act = () => {
    if (item.disabled || item.submenu || !item.action) return;
    const state = useInterfaceStore.getState();
    if (!runMenuAction(item.action, node, state)) {
      onRange();
      return;
    }
    state.closeContextMenu();
  };
  const onKey = (e: KeyboardEvent) => {
    // Keys bubble up from a submenu's items through this item: those are theirs.
    if (e.target !== e.currentTarget) return;
    if (item.submenu && !item.disabled && (e.key === 'ArrowRight' || e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      setOpen(true);
      setEnterSubmenu(true);
    } else if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      act();
    }
  };
  const onSubmenuKey = (e: KeyboardEvent<HTMLElement>) => {
    if (e.key === 'ArrowLeft' || e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      setOpen(false);
      self.current?.focus();
      return;
    }
    travel(e);
  };
  return (
    <div
      ref={self}
      className={`menu-item${item.danger ? ' is-danger' : ''}${item.disabled ? ' is-disabled' : ''}${item.submenu ? ' has-submenu' : ''}`}
      role="menuitem"
      tabIndex={item.disabled ? undefined : -1}
      aria-disabled={item.disabled || undefined}
      aria-haspopup={item.submenu ? 'menu' : undefined}
      onClick={act}
      onKeyDown={onKey}
      onPointerEnter={() => item.submenu && !item.disabled && setOpen(true)}
      onPointerLeave={() => item.submenu && setOpen(false)}
    >
      <span className="menu-item-label">{item.label}</span>
      {item.hint && <span className="menu-item-hint">{item.hint}</span>}
      {item.shortcut && <span className="menu-item-shortcut">{item.shortcut}</span>}
      {item.submenu && <span className="menu-item-arrow">›</span>}
      {item.submenu && open && (
        <div ref={submenu} className="context-menu context-submenu" role="menu" onKeyDown={onSubmenuKey}>
          {item.submenu.map((sub, i) => (
            <Item key={`${sub.id}-${i}`} item={sub} node={node} onRange={onRange} />
          ))}
        </div>
      )}
    </div>
  );
}

export function NodeContextMenu() {
  const menu = useInterfaceStore((s) => s.contextMenu);
  const body = useInterfaceStore((s) => s.regex.body);
  const flavor = useInterfaceStore((s) => s.regex.flavor);
  const found = menu ? findNode(body, menu.nodeId) : null;
  const node = found?.node ?? null;
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);
  const [ranging, setRanging] = useState(false);

  useLayoutEffect(() => {
    setPos(null);
    setRanging(false);
  }, [menu?.nodeId, menu?.x, menu?.y]);

  useLayoutEffect(() => {
    if (!menu || !ref.current || pos) return;
    const r = ref.current.getBoundingClientRect();
    setPos(placeWithin(menu.x, menu.y, r.width, r.height, window.innerWidth, window.innerHeight));
  }, [menu, pos, ranging]);

  // Opened from the keyboard (the block showed its focus ring), the menu's
  // first item takes the focus; opened with the pointer, the menu itself, so
  // that its keys work without a ring on an item the pointer is not over.
  useEffect(() => {
    if (!menu || !pos || !ref.current || ref.current.contains(document.activeElement)) return;
    const fromKeys = showsFocusRing(document.activeElement);
    const first = fromKeys ? itemsOf(ref.current)[0] : undefined;
    (first ?? ref.current).focus({ preventScroll: true });
  }, [menu, pos]);

  const focusBack = useFocusBackToBlock(menu && node ? menu.nodeId : null, ref);

  // The range editor takes the place of the items the focus was on: the
  // focus goes into it (its Min stepper), and back to the items when it is
  // cancelled, never to the page, where Backspace would delete the block.
  const wasRanging = useRef(ranging);
  useEffect(() => {
    if (wasRanging.current === ranging) return;
    wasRanging.current = ranging;
    const box = ref.current;
    if (!box) return;
    const target = ranging ? box.querySelector<HTMLElement>('.range-editor [role="spinbutton"]') : itemsOf(box)[0];
    (target ?? box).focus({ preventScroll: true });
  }, [ranging]);

  useEffect(() => {
    if (!menu) return;
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key === 'Escape') useInterfaceStore.getState().closeContextMenu();
    };
    const onDown = (e: PointerEvent) => {
      if (ref.current && e.target instanceof Node && ref.current.contains(e.target)) return;
      useInterfaceStore.getState().closeContextMenu();
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onDown, true);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onDown, true);
    };
  }, [menu]);

  if (!menu || !node) return null;
  const sections = buildNodeMenu(node, flavor, found?.parent?.type === 'class');
  const style = pos
    ? { left: pos.left, top: pos.top }
    : { left: menu.x, top: menu.y, visibility: 'hidden' as const };

  return (
    <div ref={ref} className="context-menu node-context-menu" role="menu" aria-label={nodeTypeName(node)} style={style}
      tabIndex={-1} data-no-dnd onContextMenu={(e) => e.preventDefault()}
      {...focusBack}
      onKeyDown={(e) => {
        if (e.key === 'Tab') {
          e.preventDefault();
          useInterfaceStore.getState().closeContextMenu();
          return;
        }
        travel(e);
      }}>
      <div className="menu-header">
        <span className="menu-header-type">{nodeTypeName(node)}</span>
        <code className="menu-header-text">{nodeText(node)}</code>
      </div>
      {ranging ? (
        <RangeEditor node={node} onCancel={() => setRanging(false)} onDone={() => useInterfaceStore.getState().closeContextMenu()} />
      ) : (
        sections.map((section) => (
          <div key={section.key} className="menu-section" data-section={section.key}>
            {section.separator && <div className="menu-separator" role="separator" />}
            {section.items.map((item) => (
              <Item key={item.id} item={item} node={node} onRange={() => setRanging(true)} />
            ))}
          </div>
        ))
      )}
    </div>
  );
}
