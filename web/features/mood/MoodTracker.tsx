import { useQuery } from '@tanstack/react-query';
import { useEffect, useId, useReducer, useRef, useState, type CSSProperties } from 'react';
import { backendClient, moodActivitiesQuery, type BackendClient } from '../../api';
import { Button } from '../../editor-ui/controls';
import { cx, ModalSheet, TOUCH_BACKDROP_STYLE } from '../../ui';
import { moodLevels, nearestMoodLevel } from '../records';
import type { MoodEntry } from '../records';
import { currentActivityPresets, plannedActivityPresets } from './activityOptions';
import { ActivityStep, type ActivityStepTexts } from './ActivityStep';
import { MoodGlyph } from './MoodGlyph';
import { MoodSlider } from './MoodSlider';
import { canStartSwipe, SwipeGesture } from './swipeGesture';
import { buildMoodEntry, initialTrackerState, MOOD_STEPS, moodTrackerReducer, type MoodStep } from './trackerState';

export interface MoodTrackerProps {
  readonly initial: MoodEntry | null;
  readonly onClose: () => void;
  readonly onSave: (entry: MoodEntry) => void;
  /** Takes the note's mood away; "Убрать настроение" is offered only with it and a mood to take. */
  readonly onClear?: () => void;
  readonly touchLayout?: boolean;
  readonly client?: BackendClient;
}

const STEP_TITLES: Record<MoodStep, string> = { state: 'Состояние', current: 'Сейчас', planned: 'Сегодня' };

const CURRENT_TEXTS: ActivityStepTexts = {
  title: 'Чем вы заняты сейчас?',
  text: 'Отметьте одно или несколько — это поможет увидеть картину.',
  notePlaceholder: 'Что на самом деле происходит прямо сейчас?',
};

const PLANNED_TEXTS: ActivityStepTexts = {
  title: 'Чем займётесь сегодня?',
  text: 'Коротко наметьте день — без давления, только направление.',
  notePlaceholder: 'На что хотите направить сегодняшнюю энергию?',
};

/** Follows horizontal swipes on an element and moves the tracker one step; a horizontal swipe does not scroll the page. */
function useStepSwipe(onSwipe: (direction: 'next' | 'back') => void) {
  const ref = useRef<HTMLDivElement>(null);
  const onSwipeRef = useRef(onSwipe);
  onSwipeRef.current = onSwipe;
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    let gesture: SwipeGesture | null = null;
    const start = (event: TouchEvent) => {
      gesture = event.touches.length === 1 && canStartSwipe(event.target) ? new SwipeGesture(event.touches[0]!.clientX, event.touches[0]!.clientY) : null;
    };
    const move = (event: TouchEvent) => {
      const touch = event.touches[0];
      if (gesture && touch && gesture.move(touch.clientX, touch.clientY) && event.cancelable) event.preventDefault();
    };
    const end = (event: TouchEvent) => {
      const touch = event.changedTouches[0];
      const outcome = gesture && touch ? gesture.release(touch.clientX, touch.clientY) : null;
      gesture = null;
      if (outcome) onSwipeRef.current(outcome);
    };
    const cancel = () => {
      gesture = null;
    };
    element.addEventListener('touchstart', start, { passive: true });
    element.addEventListener('touchmove', move, { passive: false });
    element.addEventListener('touchend', end);
    element.addEventListener('touchcancel', cancel);
    return () => {
      element.removeEventListener('touchstart', start);
      element.removeEventListener('touchmove', move);
      element.removeEventListener('touchend', end);
      element.removeEventListener('touchcancel', cancel);
    };
  }, []);
  return ref;
}

/**
 * The three-step mood dialog "Настроение": the level with its slider, what the
 * user does now, what they plan today. "Сохранить" on any step passes the
 * built entry to `onSave` and closes; "Убрать настроение", shown when the note
 * has a mood, calls `onClear` and closes. Stored
 * activities are read only once the first step is left.
 */
export function MoodTracker({ initial, onClose, onSave, onClear, touchLayout = false, client = backendClient }: MoodTrackerProps) {
  const titleId = useId();
  const [state, dispatch] = useReducer(moodTrackerReducer, initial, initialTrackerState);
  const [activitiesWanted, setActivitiesWanted] = useState(false);
  if (state.step !== 'state' && !activitiesWanted) setActivitiesWanted(true);
  const activities = useQuery({ ...moodActivitiesQuery(client), enabled: activitiesWanted });
  const stored = activities.data ?? [];
  const swipeRef = useStepSwipe((direction) => dispatch({ type: direction }));

  const level = nearestMoodLevel(state.value);
  const last = state.step === 'planned';
  const save = () => {
    onSave(buildMoodEntry(state));
    onClose();
  };

  const header = (
    <div className="flex flex-col gap-3 px-5 pt-5 pb-3">
      <div className="flex items-start justify-between gap-3">
        <div>
          <h2 id={titleId} className="text-[11px] font-semibold tracking-[0.14em] text-ink-soft uppercase">
            Настроение
          </h2>
          <p className="font-display text-xl font-semibold text-ink-strong">{STEP_TITLES[state.step]}</p>
        </div>
        <Button size="icon" aria-label="Закрыть" title="Закрыть" onClick={onClose}>
          ✕
        </Button>
      </div>
      <div className="flex items-center gap-1.5" aria-hidden="true">
        {MOOD_STEPS.map((step, index) => {
          const position = MOOD_STEPS.indexOf(state.step);
          return (
            <span
              key={step}
              className={cx('kov-mood-progress-bar', index === position && 'kov-mood-progress-bar-current', index < position && 'kov-mood-progress-bar-passed')}
            />
          );
        })}
      </div>
    </div>
  );

  const stateStep = (
    <div className="flex flex-col items-center gap-5">
      <span
        className="flex h-24 w-24 items-center justify-center rounded-full"
        style={{ backgroundColor: `${level.accent}1f`, color: level.accent } as CSSProperties}
      >
        <MoodGlyph key={level.label} label={level.label} size="lg" active animated />
      </span>
      <div className="text-center">
        <p className="font-display text-lg font-semibold" style={{ color: level.accent }}>
          {level.title}
        </p>
        <p className="mt-1 text-sm text-ink-soft">{level.description}</p>
      </div>
      <div className="w-full">
        <MoodSlider value={state.value} onChange={(value) => dispatch({ type: 'value', value })} touchLayout={touchLayout} />
      </div>
      <div className="grid w-full grid-cols-5 gap-1">
        {moodLevels.map((row) => {
          const current = row.label === level.label;
          const content = (
            <>
              <MoodGlyph label={row.label} size="sm" active={current} />
              <span className="text-[11px] font-semibold">{row.title}</span>
            </>
          );
          const style = current ? { color: row.accent } : undefined;
          return touchLayout ? (
            <button
              key={row.label}
              type="button"
              className="flex flex-col items-center gap-1 rounded-[12px] py-1.5 text-ink-soft"
              style={style}
              onClick={() => dispatch({ type: 'value', value: row.value })}
            >
              {content}
            </button>
          ) : (
            <div key={row.label} className="flex flex-col items-center gap-1 text-ink-soft" style={style}>
              {content}
            </div>
          );
        })}
      </div>
    </div>
  );

  const body = (
    <div ref={swipeRef} className="px-5 py-3">
      {state.step === 'state' && stateStep}
      {state.step === 'current' && (
        <ActivityStep
          kind="current"
          presets={currentActivityPresets}
          stored={stored}
          selected={state.currentActivities}
          note={state.currentNote}
          texts={CURRENT_TEXTS}
          onToggle={(choice) => dispatch({ type: 'toggle', kind: 'current', choice })}
          onNote={(text) => dispatch({ type: 'note', kind: 'current', text })}
          client={client}
        />
      )}
      {state.step === 'planned' && (
        <ActivityStep
          kind="planned"
          presets={plannedActivityPresets}
          stored={stored}
          selected={state.plannedActivities}
          note={state.plannedNote}
          texts={PLANNED_TEXTS}
          onToggle={(choice) => dispatch({ type: 'toggle', kind: 'planned', choice })}
          onNote={(text) => dispatch({ type: 'note', kind: 'planned', text })}
          client={client}
        />
      )}
    </div>
  );

  const clear = () => {
    onClear?.();
    onClose();
  };

  const footer = (
    <div className="flex flex-wrap gap-2 px-5 pt-3 pb-5">
      {initial !== null && onClear ? (
        <Button variant="ghost" className="basis-full" onClick={clear}>
          Убрать настроение
        </Button>
      ) : null}
      <Button variant={last ? 'default' : 'outline'} className="flex-1" onClick={save}>
        Сохранить
      </Button>
      {!last && (
        <Button variant="default" className="flex-1" onClick={() => dispatch({ type: 'next' })}>
          Дальше
        </Button>
      )}
    </div>
  );

  return (
    <ModalSheet
      touchLayout={touchLayout}
      onClose={onClose}
      lockBodyScroll
      touchDragToClose
      desktopMaxWidth="lg"
      backdropStyle={TOUCH_BACKDROP_STYLE}
      desktopPanelClassName="max-h-[88dvh]!"
      ariaLabelledBy={titleId}
      header={header}
      body={body}
      footer={footer}
    />
  );
}
