import { useCallback, useMemo, useState, type ReactNode } from 'react';
import { focusDayPoint, isDayView, periodInsights, tempoComparison } from '../derivations';
import type { StatisticsReport } from '../types';
import { ActivityCalendar } from './ActivityCalendar';
import { useStagedMount } from './staged-mount';
import { PendingCard } from './StatsCard';
import { BestDaysCard } from './BestDaysCard';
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
export function ReportView({ report }: { readonly report: StatisticsReport }) {
  const [selectedDay, setSelectedDay] = useState<string | null>(null);
  const [hourlyMode, setHourlyMode] = useState<HourlyMode>('words');
  const dayView = isDayView(report);
  const insights = useMemo(() => periodInsights(report), [report]);
  const tempo = useMemo(() => tempoComparison(report.points), [report.points]);
  const focus = focusDayPoint(report.points, selectedDay);
  const focusDay = focus?.day ?? null;
  const selectDay = useCallback((day: string) => setSelectedDay(day), []);
  const focusValue = useMemo(() => ({ focusDay, selectDay }), [focusDay, selectDay]);
  // Parts after the first appear one per frame: the charts of a long period are heavy to draw.
  const stage = useStagedMount(7);
  const shown = (part: number, element: ReactNode, height: number) => (stage > part ? element : <PendingCard height={height} />);

  return (
    <FocusDayContext.Provider value={focusValue}>
      <div className="flex flex-col gap-4" data-report-view={dayView ? 'day' : 'period'}>
        <div className="grid gap-4 xl:grid-cols-[minmax(0,1.15fr)_minmax(280px,0.85fr)]">
          <PeriodPulseCard insights={insights} tempo={tempo} />
          <FocusDayCard point={focus} report={report} />
        </div>
        {dayView ? (
          shown(1, <HourlyChart day={report.from} hourly={report.hourly ?? []} mode={hourlyMode} onModeChange={setHourlyMode} />, 440)
        ) : (
          <div className="grid gap-4 xl:grid-cols-2">
            {shown(1, <WordsChart points={report.points} from={report.from} to={report.to} />, 420)}
            {shown(2, <NotesChart points={report.points} from={report.from} to={report.to} />, 420)}
          </div>
        )}
        <div className="grid gap-4 xl:grid-cols-[minmax(0,1.1fr)_minmax(300px,0.9fr)]">
          {shown(3, <MoodChart mood={report.mood} from={report.from} to={report.to} />, 410)}
          {shown(4, <MoodSpectrumCard mood={report.mood} />, 300)}
        </div>
        {shown(4, <MoodContextCard mood={report.mood} />, 240)}
        {dayView ? null : (
          <div className="grid gap-4 xl:grid-cols-[minmax(0,1.45fr)_minmax(300px,0.75fr)]">
            {shown(5, <ActivityCalendar cells={report.heatmap} />, 320)}
            <div className="grid content-start gap-4 md:grid-cols-2 xl:grid-cols-1">
              {shown(6, <BestDaysCard days={report.topDays} />, 260)}
              {shown(6, <WeekdayRhythmCard rows={report.weekdays} />, 320)}
            </div>
          </div>
        )}
      </div>
    </FocusDayContext.Provider>
  );
}
