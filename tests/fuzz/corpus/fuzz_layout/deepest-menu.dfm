object Form1: TForm1
object Menu: TMainMenu
object M2: TMenuItem
object M3: TMenuItem
object M4: TMenuItem
object M5: TMenuItem
object M6: TMenuItem
object M7: TMenuItem
object M8: TMenuItem
object M9: TMenuItem
object M10: TMenuItem
object M11: TMenuItem
object M12: TMenuItem
object M13: TMenuItem
object M14: TMenuItem
object M15: TMenuItem
object M16: TMenuItem
object M17: TMenuItem
object M18: TMenuItem
object M19: TMenuItem
object M20: TMenuItem
object M21: TMenuItem
object M22: TMenuItem
object M23: TMenuItem
object M24: TMenuItem
object M25: TMenuItem
object M26: TMenuItem
object M27: TMenuItem
object M28: TMenuItem
object M29: TMenuItem
object M30: TMenuItem
object M31: TMenuItem
object M32: TMenuItem
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
