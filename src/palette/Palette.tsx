// The palette: construct items by category, filtered by the flavour, each
// draggable onto the canvas to create a node there.
import { useDraggable } from '@dnd-kit/core';
import { useState, type KeyboardEvent } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { useInterfaceStore } from '../state/store';
import { ChevronIcon } from '../canvas/icons';
import { blockKindOf } from '../canvas/nodeInfo';
import { nodeForPaletteItem, offeredFor, PALETTE_CATEGORIES, PALETTE_ITEMS, type PaletteCategory, type PaletteItem } from './paletteItems';
import './palette.css';

export function monoFontSize(mono: string): number {
  const n = [...mono].length;
  if (n <= 3) return 11;
  if (n === 4) return 10;
  if (n === 5) return 9;
  if (n === 6) return 8;
  return 7;
}

// The colour key of the node an item makes never changes, so it is worked out once.
const ITEM_KIND = new Map(PALETTE_ITEMS.map((item) => [item, blockKindOf(nodeForPaletteItem(item))]));

function PaletteEntry({ item, compact }: { item: PaletteItem; compact: boolean }) {
  const label = t(`ui.palette.${item.key}.label`);
  const desc = t(`ui.palette.${item.key}.desc`);
  const { setNodeRef, attributes, listeners, isDragging } = useDraggable({
    id: `palette-${item.type}-${item.label}`,
    data: { ...item, label, desc, isPalette: true },
  });
  const kind = ITEM_KIND.get(item) ?? 'literal';
  return (
    <div
      ref={setNodeRef}
      {...attributes}
      {...listeners}
      // Dragged with the pointer only: no stop of the Tab order that no key could use.
      tabIndex={-1}
      className={`palette-item${compact ? ' is-compact' : ''}${isDragging ? ' is-dragging' : ''}`}
      title={desc}
      aria-label={label}
      data-palette-item={item.key}
    >
      <span
        className="palette-icon"
        style={{
          '--block-bg': `var(--pill-bg-${kind})`,
          '--block-fg': `var(--pill-fg-${kind})`,
          fontSize: `${monoFontSize(item.mono)}px`,
        } as Record<string, string>}
      >
        {item.mono}
      </span>
      {compact ? (
        <span className="palette-item-short">{label}</span>
      ) : (
        <span className="palette-item-text">
          <span className="palette-item-label">{label}</span>
          <span className="palette-item-desc">{desc}</span>
        </span>
      )}
    </div>
  );
}

function CategorySection({ category, items, compact }: { category: PaletteCategory; items: PaletteItem[]; compact: boolean }) {
  const [open, setOpen] = useState(true);
  const title = t(`ui.palette.category.${category}`);
  const shown = compact || open;
  const toggle = () => {
    if (!compact) setOpen((o) => !o);
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      toggle();
    }
  };
  return (
    <section className="palette-category" data-category={category}>
      <div
        className="palette-category-header"
        role="button"
        tabIndex={compact ? -1 : 0}
        aria-disabled={compact}
        aria-expanded={shown}
        aria-label={t('ui.palette.categoryAria', { category: title })}
        onClick={toggle}
        onKeyDown={onKey}
      >
        <span className="palette-category-title">{title}</span>
        {!compact && <span className="palette-chevron"><ChevronIcon open={open} /></span>}
      </div>
      {shown && (
        <div className="palette-items">
          {items.map((item) => (
            <PaletteEntry key={item.key} item={item} compact={compact} />
          ))}
        </div>
      )}
    </section>
  );
}

export function Palette() {
  const flavor = useInterfaceStore((s) => s.regex.flavor);
  const mode = useInterfaceStore((s) => s.sidebarMode);
  const compact = mode === 'icon';
  return (
    <div className={`palette${compact ? ' is-compact' : ''}`}>
      <div className="palette-scroll">
        {PALETTE_CATEGORIES.map((category) => {
          const items = PALETTE_ITEMS.filter((i) => i.category === category && offeredFor(i, flavor));
          if (items.length === 0) return null;
          return <CategorySection key={category} category={category} items={items} compact={compact} />;
        })}
      </div>
    </div>
  );
}
