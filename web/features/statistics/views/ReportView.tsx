import { useCallback, useMemo, useState } from 'react';
import { focusDayPoint, isDayView, periodInsights, tempoComparison } from '../derivations';
import type { StatisticsReport } from '../types';
import { ActivityCalendar } from './ActivityCalendar';
import { BestDaysCard } from './BestDaysCard';
import { DeferredPart } from './StatsCard';
import { FocusDayCard } from './FocusDayCard';
import { FocusDayContext } from './focus-context';
import { HourlyChart, type HourlyMode } from './HourlyChart';
import { MoodChart } from './MoodChart';
import { MoodContextCard } from './MoodContextCard';
import { MoodSpectrumCard } from './MoodSpectrumCard';
import { NotesChart } from './NotesChart';
import { PeriodPulseCard } from './PeriodPulseCard';
import { WeekdayRhythmCard } from './WeekdayRhythmCard';
import { WordsChart } from './WordsChart';

/**
 * The cards and charts of one report. The selected day and the hourly mode
 * live here, so they survive a report that replaces this one (another cached
 * period) and end with the view; a selected day the report lacks falls back
 * to its last active day.
 */
export function ReportView({ report, onOpenDay }: { readonly report: StatisticsReport; readonly onOpenDay?: (day: string) => void }) {
  const [selectedDay, setSelectedDay] = useState<string | null>(null);
  const [hourlyMode, setHourlyMode] = useState<HourlyMode>('words');
  const dayView = isDayView(report);
  const insights = useMemo(() => periodInsights(report), [report]);
  const tempo = useMemo(() => tempoComparison(report.points), [report.points]);
  const focus = focusDayPoint(report.points, selectedDay);
  const focusDay = focus?.day ?? null;
  const selectDay = useCallback((day: string) => setSelectedDay(day), []);
  const focusValue = useMemo(() => ({ focusDay, selectDay, ...(onOpenDay ? { openDay: onOpenDay } : {}) }), [focusDay, selectDay, onOpenDay]);

  // The charts hold their text at once and draw themselves in turns; the other heavy cards wait for turns of their own.
  return (
    <FocusDayContext.Provider value={focusValue}>
      <div className="flex flex-col gap-4" data-report-view={dayView ? 'day' : 'period'}>
        <div className="grid gap-4 xl:grid-cols-[minmax(0,1.15fr)_minmax(280px,0.85fr)]">
          <PeriodPulseCard insights={insights} tempo={tempo} />
          <FocusDayCard point={focus} report={report} />
        </div>
        {dayView ? (
          <HourlyChart day={report.from} hourly={report.hourly ?? []} mode={hourlyMode} onModeChange={setHourlyMode} />
        ) : (
          <div className="grid gap-4 xl:grid-cols-2">
            <WordsChart points={report.points} from={report.from} to={report.to} />
            <NotesChart points={report.points} from={report.from} to={report.to} />
          </div>
        )}
        <div className="grid gap-4 xl:grid-cols-[minmax(0,1.1fr)_minmax(300px,0.9fr)]">
          <MoodChart mood={report.mood} from={report.from} to={report.to} />
          <DeferredPart height={300}>
            <MoodSpectrumCard mood={report.mood} />
          </DeferredPart>
        </div>
        <DeferredPart height={240}>
          <MoodContextCard mood={report.mood} />
        </DeferredPart>
        {dayView ? null : (
          <div className="grid gap-4 xl:grid-cols-[minmax(0,1.45fr)_minmax(300px,0.75fr)]">
            <DeferredPart height={320}>
              <ActivityCalendar cells={report.heatmap} />
            </DeferredPart>
            <DeferredPart height={580}>
              <div className="grid content-start gap-4 md:grid-cols-2 xl:grid-cols-1">
                <BestDaysCard days={report.topDays} />
                <WeekdayRhythmCard rows={report.weekdays} />
              </div>
            </DeferredPart>
          </div>
        )}
      </div>
    </FocusDayContext.Provider>
  );
}
